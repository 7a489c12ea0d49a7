// The program's application object. Click handlers are connected through the error display
// (ErrorDisplay.h), which shows an error that leaves them; notify() does the same for any
// other event handler, so no handler ever catches an error itself.
#pragma once

#include <QApplication>

class ByteReplaceApplication : public QApplication {
  public:
    ByteReplaceApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
