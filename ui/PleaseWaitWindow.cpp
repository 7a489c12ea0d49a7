#include "PleaseWaitWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int windowWidth = 400;
constexpr int windowHeight = 120;

// A freshly shown window is painted only once the window system has exposed it; the flush
// that follows may take seconds, so wait briefly for that, without handling user input.
void waitUntilExposed(QWidget* window) {
    QDeadlineTimer deadline(500);
    while (window->windowHandle() && !window->windowHandle()->isExposed() &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
}

} // namespace

PleaseWaitWindow::PleaseWaitWindow() : window(std::make_unique<QWidget>()) {
    window->setWindowTitle(QStringLiteral("Please wait ..."));
    window->resize(windowWidth, windowHeight);
    QRect desktop(0, 0, windowWidth, windowHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) desktop = screen->virtualGeometry();
    window->move(desktop.x() + (desktop.width() - windowWidth) / 2,
                 desktop.y() + (desktop.height() - windowHeight) / 2);

    auto* panel = new QLabel(QStringLiteral("Writing output file..."), window.get());
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    QFont font = panel->font();
    font.setPointSize(16);
    font.setBold(true);
    panel->setFont(font);
    panel->setGeometry(0, 0, windowWidth, windowHeight);

    window->show();
    waitUntilExposed(window.get());
    window->repaint();
}

PleaseWaitWindow::~PleaseWaitWindow() = default;
