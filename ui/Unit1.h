// The program's one window, TForm1, with its controls, its four click handlers and the two
// run flags that the Abort and Trace buttons set while a run goes on; beside them the
// escapes box and the table buttons of the pattern memos, and the close question of a run.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class LogMemo;
class LogMemoDisplay;
class OpenDialog;
class ProgressBarDisplay;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

  private:
    std::unique_ptr<Ui::TForm1> form;

  public:
    // The window's components; the window owns them.
    OpenDialog* OpenDialog1;
    QPushButton* Button1;
    QLineEdit* InputFile;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* OutputFile;
    QPushButton* Button2;
    QProgressBar* ProgressBar1;
    LogMemo* Memo1;
    QPushButton* Button3;
    QPushButton* Button4;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* OldMemo;
    QPlainTextEdit* NewMemo;

    void Button1Click(); // "...": choose the input, propose the output name
    void Button2Click(); // Replace
    void Button3Click(); // Abort
    void Button4Click(); // Trace

    // Beside the pattern memos: whether both take escapes, and the table in a file.
    QCheckBox* EscapesBox;
    // How the patterns match: ASCII letters in either case, whole words only.
    QCheckBox* IgnoreCaseBox;
    QCheckBox* WholeWordsBox;
    // Replace counts and logs the replacements and writes no output.
    QCheckBox* CountOnlyBox;
    QPushButton* LoadTableButton;
    QPushButton* SaveTableButton;
    void LoadTableClick();
    void SaveTableClick();
    // What the buttons do once a file is chosen; false after a box, the memos unchanged.
    bool LoadTable(const QString& fileName);
    bool SaveTable(const QString& fileName);

    // A file given at start-up: the input, with its proposed output name, as "..." sets them.
    void OpenInput(const QString& fileName);

    // Called when a run has passed its checks, just before the engine starts.
    std::function<void()> RunStarting;

  protected:
    // A close request during a run asks whether to stop it; the window closes once the run
    // has ended.
    void closeEvent(QCloseEvent* event) override;

  private:
    bool running = false;
    bool closeAfterRun = false;

    // What the engine sees of ProgressBar1 and Memo1 during a run.
    std::unique_ptr<ProgressBarDisplay> progressDisplay;
    std::unique_ptr<LogMemoDisplay> logDisplay;
};

extern TForm1* Form1;
// Set by Abort, toggled by Trace, both cleared when a run starts; the engine reads them
// through their addresses while it runs.
extern bool AbortFlag;
extern bool TraceFlag;
