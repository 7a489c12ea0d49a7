#include "PleaseWaitWindow.h"

#include "DesignedText.h"
#include "OuterSize.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

const QSize outerSize(400, 120);

// The flush that follows may take seconds without a repaint, so wait briefly until the window
// system has exposed the window and the window manager's frame has brought it to its outer
// size, without handling user input.
void waitUntilShown(QWidget* window) {
    const auto shown = [window] {
        const QWindow* handle = window->windowHandle();
        if (!handle || !handle->isExposed()) return false;
        return handle->frameMargins().isNull() || window->frameGeometry().size() == outerSize;
    };
    QDeadlineTimer deadline(500);
    while (!shown() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
}

} // namespace

PleaseWaitWindow::PleaseWaitWindow() : window(std::make_unique<QWidget>()) {
    window->setWindowTitle(DesignedText(DesignedTexts::pleaseWait));
    // Centred on the whole desktop by its outer size; a top-level window's position is that
    // of its frame.
    QRect desktop(QPoint(0, 0), outerSize);
    if (QScreen* screen = QGuiApplication::primaryScreen()) desktop = screen->virtualGeometry();
    window->move(desktop.x() + (desktop.width() - outerSize.width()) / 2,
                 desktop.y() + (desktop.height() - outerSize.height()) / 2);
    KeepOuterSize(window.get(), outerSize);

    // The panel covers the whole client area, whatever the frame leaves of it.
    auto* panel = new QLabel(DesignedText(DesignedTexts::writingOutput));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    QFont font = panel->font();
    font.setPointSize(16);
    font.setBold(true);
    panel->setFont(font);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    window->show();
    waitUntilShown(window.get());
    window->repaint();
}

PleaseWaitWindow::~PleaseWaitWindow() = default;
