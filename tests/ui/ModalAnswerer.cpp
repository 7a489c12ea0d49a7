/*
 * A timer ticking every 5 ms looks for the active modal widget; it still fires while a modal's own
 * event loop blocks the code that opened it. A newly found widget is recorded if it is a message
 * box, then gets the oldest queued answer. With the queue empty, a box with an OK button is
 * clicked and anything else gets Escape.
 */
#include "ModalAnswerer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

ModalAnswerer::ModalAnswerer() {
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer.start(5);
}

void ModalAnswerer::ThenClick(QMessageBox::StandardButton button) {
    Then([button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box && box->button(button));
        box->button(button)->click();
    });
}

void ModalAnswerer::ThenPress(Qt::Key key) {
    Then([key](QWidget* modal) { QTest::keyClick(modal, key); });
}

QStringList ModalAnswerer::SeenTexts() const {
    QStringList texts;
    for (const SeenBox& box : seen)
        texts.append(box.text);
    return texts;
}

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled.data() || !modal->isVisible()) return;
    // Noted before the answer runs, so a widget still open at the next tick does not use up a
    // second answer. The QPointer turns null once the widget is deleted.
    handled = modal;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.push_back(SeenBox{
            box->windowTitle(), box->text(), box->informativeText(), box->icon(),
            box->standardButtons(), box->standardButton(box->defaultButton()), box->parentWidget(),
            box->windowHandle() ? box->windowHandle()->transientParent() : nullptr,
            box->frameGeometry().width()});
    }
    if (!answers.empty()) {
        const Answer answer = std::move(answers.front());
        answers.pop_front();
        answer(modal);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Ok)) {
        box->button(QMessageBox::Ok)->click();
    } else {
        QTest::keyClick(modal, Qt::Key_Escape);
    }
}
