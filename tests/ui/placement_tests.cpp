// The window on the screen it opens on, at any scale factor or font DPI (the test runs under
// several): at its designed place and size where the screen's available area has room for
// them, otherwise moved and shrunk into it, with every control still reachable by scrolling.
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

class PlacementTests : public QObject {
    Q_OBJECT

  private slots:
    void opensInsideTheScreen();
    void everyControlCanBeScrolledTo();
};

void PlacementTests::opensInsideTheScreen() {
    auto window = ShowFreshWindow();
    const QRect area = window->screen()->availableGeometry();
    const QRect designed(198, 117, 928, 480);
    qInfo("available area %dx%d at %d,%d", area.width(), area.height(), area.x(), area.y());
    if (area.contains(designed)) {
        QTRY_COMPARE(window->frameGeometry(), designed);
        return;
    }
    QTRY_VERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
    QCOMPARE(window->frameGeometry().size(), designed.size().boundedTo(area.size()));
}

void PlacementTests::everyControlCanBeScrolledTo() {
    auto window = ShowFreshWindow();
    QTRY_VERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    auto* area = window->findChild<QScrollArea*>("clientArea");
    QVERIFY(area);
    // Shrunk, the window scrolls its controls as designed.
    const QSize room = window->screen()->availableGeometry().size();
    if (room.width() < 928 || room.height() < 480)
        QVERIFY(area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible());
    for (QWidget* control :
         std::initializer_list<QWidget*>{window->Button3, window->Memo1, window->ProgressBar1,
                                         window->Button1, window->Button2}) {
        area->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(area->viewport()->rect().contains(shown) ||
                     (shown.width() > area->viewport()->width() ||
                      shown.height() > area->viewport()->height()),
                 qPrintable(control->objectName()));
        QVERIFY2(area->viewport()->rect().intersects(shown), qPrintable(control->objectName()));
    }
}

WINDOW_TEST_MAIN(PlacementTests)
#include "placement_tests.moc"
