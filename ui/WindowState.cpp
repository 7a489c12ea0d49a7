/*
 * Keeps the window's contents and geometry in one settings group, written and read back under the
 * same keys, which must stay matched. Beyond direct calls, saving is triggered by an event filter
 * on the window and by the hook the window calls before a run. Both hold references to the window
 * and the settings, and each save writes the full set of values.
 */
#include "WindowState.h"

#include "OpenDialog.h"
#include "ScreenPlacement.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

namespace {

// A missing key keeps the text the window already has, while a stored empty text is restored as
// empty.
void restoreText(QSettings& settings, const char* key, QLineEdit* edit) {
    if (settings.contains(key)) edit->setText(settings.value(key).toString());
}

void restoreText(QSettings& settings, const char* key, QPlainTextEdit* memo) {
    if (settings.contains(key)) memo->setPlainText(settings.value(key).toString());
}

class SaveOnDeactivation : public QObject {
  public:
    SaveOnDeactivation(TForm1& window, QSettings& settings)
        : QObject(&window), window(window), settings(settings) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window && event->type() == QEvent::WindowDeactivate)
            SaveWindowState(window, settings);
        // The event is not consumed, so the window still handles its own deactivation.
        return false;
    }

  private:
    TForm1& window;
    QSettings& settings;
};

} // namespace

void RestoreWindowState(TForm1& window, QSettings& settings) {
    settings.beginGroup(QStringLiteral("window"));
    restoreText(settings, "oldPatterns", window.OldMemo);
    restoreText(settings, "newPatterns", window.NewMemo);
    if (settings.contains("escapes"))
        window.EscapesBox->setChecked(settings.value("escapes").toBool());
    if (settings.contains("countOnly"))
        window.CountOnlyBox->setChecked(settings.value("countOnly").toBool());
    if (settings.contains("ignoreCase"))
        window.IgnoreCaseBox->setChecked(settings.value("ignoreCase").toBool());
    if (settings.contains("wholeWords"))
        window.WholeWordsBox->setChecked(settings.value("wholeWords").toBool());
    restoreText(settings, "inputFile", window.InputFile);
    restoreText(settings, "outputFile", window.OutputFile);
    if (settings.contains("folder"))
        window.OpenDialog1->SetFolder(settings.value("folder").toString());
    // A missing place reads as 0, 0, which is also a real corner, so only contains tells them
    // apart. A missing size, or one with a zero side such as 0 by 480, fails the checks, and the
    // window keeps the placement it had.
    const QPoint place = settings.value("place").toPoint();
    const QSize size = settings.value("size").toSize();
    if (settings.contains("place") && size.isValid() && !size.isEmpty())
        PlaceOnScreen(&window, QRect(place, size));
    settings.endGroup();
}

void SaveWindowState(const TForm1& window, QSettings& settings) {
    settings.beginGroup(QStringLiteral("window"));
    settings.setValue("oldPatterns", window.OldMemo->toPlainText());
    settings.setValue("newPatterns", window.NewMemo->toPlainText());
    settings.setValue("escapes", window.EscapesBox->isChecked());
    settings.setValue("countOnly", window.CountOnlyBox->isChecked());
    settings.setValue("ignoreCase", window.IgnoreCaseBox->isChecked());
    settings.setValue("wholeWords", window.WholeWordsBox->isChecked());
    settings.setValue("inputFile", window.InputFile->text());
    settings.setValue("outputFile", window.OutputFile->text());
    settings.setValue("folder", window.OpenDialog1->Folder());
    // The frame's place and the outer size, as the window is placed at the next start.
    settings.setValue("place", window.frameGeometry().topLeft());
    // PlaceOnScreen takes the margins off again. Storing the inner size would shrink the window at
    // each start: with 39 of frame height, 480 would become 441, then 402.
    settings.setValue("size", window.frameGeometry().size());
    settings.endGroup();
    // Writes now rather than at QSettings' own later time, so the state outlasts a process killed
    // soon after.
    settings.sync();
}

void SaveWindowStateOnTheWay(TForm1& window, QSettings& settings) {
    // The filter is a child of the window and is deleted with it.
    window.installEventFilter(new SaveOnDeactivation(window, settings));
    window.RunStarting = [&window, &settings] { SaveWindowState(window, settings); };
}
