// The program's application object: the one place where an error that leaves an event
// handler (a click handler above all) is caught and shown, so the handlers never catch.
#pragma once

#include <QApplication>

class ByteReplaceApplication : public QApplication {
  public:
    ByteReplaceApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
