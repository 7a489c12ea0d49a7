// Closing the window while a run goes on: the run finishes with a complete output, then the
// program's loop ends with exit code 0. Runs the program's own start-up sequence and loop.
#include "ByteReplaceApplication.h"
#include "ModalAnswerer.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepSettingsFromTheUser();
    ByteReplaceApplication application(argc, argv);
    QtApplicationHost host;
    SetApplication(&host);
    QTemporaryDir dir;
    const QString input = dir.filePath("in");
    const QString output = dir.filePath("out");
    const QByteArray content = QByteArray(2'000'000, 'x') + "Bonjour" + QByteArray(100, 'y');
    WriteFile(input, content);

    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    window->InputFile->setText(input);
    window->OutputFile->setText(output);

    bool closedDuringRun = false;
    QTimer::singleShot(0, window.get(), [&] {
        // Closing at the run's first dispatch; the result box that follows is not waited for.
        QTimer::singleShot(0, window.get(), [&] {
            closedDuringRun = !window->Button2->isEnabled();
            window->close();
        });
        QTest::mouseClick(window->Button2, Qt::LeftButton);
    });
    ModalAnswerer boxes; // should the result box still show, it gets its OK
    const int exitCode = application.exec();

    Form1 = nullptr;
    window.reset();
    SetApplication(nullptr);
    const QByteArray expected =
        QByteArray(2'000'000, 'x') + "Salut les coains" + QByteArray(100, 'y');
    const bool complete = ReadFile(output) == expected;
    std::printf("exit code %d, closed during run %d, output complete %d, boxes after closing: %s\n",
                exitCode, closedDuringRun, complete, qPrintable(boxes.SeenTexts().join(", ")));
    return exitCode == 0 && closedDuringRun && complete ? 0 : 1;
}
