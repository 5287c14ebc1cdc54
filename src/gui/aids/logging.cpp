/*
 * Defines the logging categories that the window's diagnostics are written to.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcProgram, "yrlmoh")
Q_LOGGING_CATEGORY(lcDocument, "yrlmoh.document")
Q_LOGGING_CATEGORY(lcRun, "yrlmoh.run")
