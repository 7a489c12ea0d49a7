// The file-open dialog of the browse button. Qt's own dialog rather than the desktop's, so it
// behaves alike on every desktop: no filter, a typed name of a missing file is accepted, and
// the last confirmed name is preset each time it opens.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class OpenDialog : public QObject {
  public:
    explicit OpenDialog(QWidget* owner);

    // Modal; true when the user confirmed a name, which FileName then holds as a full path.
    bool Execute();
    const QString& FileName() const { return fileName; }
    // The folder the dialog opens in when no name was confirmed yet; the folder of the last
    // confirmed name afterwards.
    const QString& Folder() const { return folder; }
    void SetFolder(const QString& name) { folder = name; }
    // A name chosen elsewhere (a file given at start-up), preset as a confirmed one.
    void SetFileName(const QString& name);

  private:
    QWidget* owner;
    QString fileName;
    QString folder;
};
