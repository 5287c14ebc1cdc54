#pragma once

#include <QLoggingCategory>

// The window's diagnostics, on standard error by Qt's message handler ("yrlmoh.run: LAUNCHING"). Each can be
// silenced with QT_LOGGING_RULES, for instance "yrlmoh.document.info=false".
Q_DECLARE_LOGGING_CATEGORY(lcProgram)  // "yrlmoh": start, auto-launch, the application icon
Q_DECLARE_LOGGING_CATEGORY(lcDocument) // "yrlmoh.document": settings documents and kept changes
Q_DECLARE_LOGGING_CATEGORY(lcRun)      // "yrlmoh.run": launches and the player history
