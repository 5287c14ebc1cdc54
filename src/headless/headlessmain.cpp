#include "headlessmain.h"

#include "headlesscommandline.h"
#include "headlessrunner.h"
#include "program/programpreferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace yrl {

bool runsWithoutDisplay(int argc, char **argv)
{
    return HeadlessCommandLine::runsWithoutDisplay(argc, argv);
}

int mainWithoutDisplay(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProgramPreferences::identifyProgram();

    QCommandLineParser parser;
    HeadlessCommandLine::describe(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(parser.errorText()));
        return HeadlessRunner::kExitSetupProblem;
    }
    // Both print their text and leave the program.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    HeadlessOptions options;
    QString error;
    if (!HeadlessCommandLine::headlessOptions(parser, options, &error)) {
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(error));
        return HeadlessRunner::kExitSetupProblem;
    }

    HeadlessRunner runner(options);
    QObject::connect(&runner, &HeadlessRunner::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    if (!runner.start())
        return runner.exitCode();
    return app.exec();
}

} // namespace yrl
