// The window program: start-up, the one window, the message loop.
#include "ByteReplaceApplication.h"
#include "MainWindowRun.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Signals.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QStringList>

#include <cstdio>

#ifndef BYTEREPLACE_VERSION
#define BYTEREPLACE_VERSION "unknown"
#endif

namespace {

enum class Start { Window, Printed, UsageError };

struct StartArguments {
    Start start = Start::Window;
    QString file;
};

// --help and --version print and end the program before any window exists, so they work
// without a display. Qt's own options (-platform, -style...) are taken by the application
// object, which parses the arguments again without them.
StartArguments parseArguments(const QStringList& arguments, bool qtOptionsRemoved) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Copy a file, replacing byte patterns by replacement texts (the window)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The input file, with its proposed output name, as \"...\" chooses it."),
        QStringLiteral("[FILE]"));
    StartArguments result;
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // Without an application object Qt cannot name the program itself.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("bytereplace"));
        std::fputs(qPrintable(text), stdout);
        result.start = Start::Printed;
    } else if (parsed && parser.isSet(version)) {
        std::printf("bytereplace %s\n", BYTEREPLACE_VERSION);
        result.start = Start::Printed;
    } else if (!qtOptionsRemoved) {
        // Decided once the application object has taken its own options.
    } else if (!parsed || parser.positionalArguments().size() > 1) {
        const QString problem = parsed ? QStringLiteral("at most one FILE") : parser.errorText();
        std::fprintf(stderr, "bytereplace: %s\nTry 'bytereplace --help' for more information.\n",
                     qPrintable(problem));
        result.start = Start::UsageError;
    } else if (!parser.positionalArguments().isEmpty()) {
        result.file = parser.positionalArguments().constFirst();
    }
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("bytereplace"));
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    if (parseArguments(rawArguments, false).start == Start::Printed) return 0;

    IgnoreFileSizeLimitSignal();
    ByteReplaceApplication application(argc, argv);
    const StartArguments arguments = parseArguments(QCoreApplication::arguments(), true);
    if (arguments.start == Start::Printed) return 0;
    if (arguments.start == Start::UsageError) return 3;
    QtApplicationHost host;
    SetApplication(&host);

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("bytereplace"),
                       QStringLiteral("bytereplace"));
    const int exitCode = RunMainWindow(settings, arguments.file);
    SetApplication(nullptr);
    return exitCode;
}
