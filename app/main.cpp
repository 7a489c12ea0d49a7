// The window program: start-up, the one window, the message loop.
#include "ByteReplaceApplication.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Signals.h"
#include "Unit1.h"

#include <memory>

int main(int argc, char* argv[]) {
    IgnoreFileSizeLimitSignal();
    ByteReplaceApplication application(argc, argv);
    QtApplicationHost host;
    SetApplication(&host);

    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    const int exitCode = application.exec();

    Form1 = nullptr;
    window.reset();
    SetApplication(nullptr);
    return exitCode;
}
