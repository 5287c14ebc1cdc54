#pragma once

namespace yrl {

// --headless, --help or --version: served without a display. Decided from the raw arguments, before
// any application object exists.
bool runsWithoutDisplay(int argc, char **argv);

// The program's entry for those command lines: creates a QCoreApplication only, answers --help and
// --version, and runs a settings document with --headless. Returns the exit status.
int mainWithoutDisplay(int argc, char **argv);

} // namespace yrl
