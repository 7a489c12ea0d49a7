// Answers the modal boxes and dialogs that a click opens, from inside their own event loop,
// and records every message box it met.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QPointer<QWidget> owner;
    QPointer<QWindow> transientParent; // the window the window manager keeps the box above
    int width;
};

class ModalAnswerer : public QObject {
  public:
    using Answer = std::function<void(QWidget* modal)>;

    ModalAnswerer();

    // The next modal widget gets this answer; without one, a message box is answered OK.
    void Then(Answer answer) { answers.push_back(std::move(answer)); }
    void ThenClick(QMessageBox::StandardButton button);
    void ThenPress(Qt::Key key);

    const std::vector<SeenBox>& Seen() const { return seen; }
    QStringList SeenTexts() const;
    int Unanswered() const { return static_cast<int>(answers.size()); }

  private:
    void Poll();

    QTimer timer;
    QPointer<QWidget> handled;
    std::deque<Answer> answers;
    std::vector<SeenBox> seen;
};
