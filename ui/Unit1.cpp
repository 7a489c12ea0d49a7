#include "Unit1.h"

#include "ErrorDisplay.h"
#include "FileDrop.h"
#include "LogMemo.h"
#include "LogMemoDisplay.h"
#include "MemoLines.h"
#include "OpenDialog.h"
#include "OuterSize.h"
#include "OutputName.h"
#include "ProgressBarDisplay.h"
#include "ReplaceCommand.h"
#include "ui_Unit1.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

#include <initializer_list>
#include <utility>

TForm1* Form1 = nullptr;
bool AbortFlag = false;
bool TraceFlag = false;

namespace {
std::string fileName(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

// A chosen input, and the output name proposed for it.
void showChosenInput(QLineEdit* input, QLineEdit* output, const QString& chosen) {
    input->setText(chosen);
    output->setText(QFile::decodeName(
        QByteArray::fromStdString(ProposedOutputName(QFile::encodeName(chosen).toStdString()))));
}

// Labels size themselves to their captions. The desktop's face may run wider than the one
// the window was drawn with; captions that would then run into the controls they name are
// set a little smaller instead, all four alike, since the design gives them one font.
void fitCaptions(const std::initializer_list<std::pair<QLabel*, const QWidget*>> labels) {
    QFont font = labels.begin()->first->font();
    const auto fits = [&font](const QLabel* label, const QWidget* named) {
        const int room = named->x() - label->x() - 2;
        return QFontMetrics(font).horizontalAdvance(label->text()) <= room;
    };
    for (const auto& [label, named] : labels) {
        while (!fits(label, named) && font.pointSizeF() > 6)
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    for (const auto& [label, named] : labels) {
        label->setFont(font);
        label->adjustSize();
    }
}
} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), form(std::make_unique<Ui::TForm1>()), OpenDialog1(new OpenDialog(this)) {
    form->setupUi(this);
    Button1 = form->Button1;
    InputFile = form->InputFile;
    Label1 = form->Label1;
    Label2 = form->Label2;
    OutputFile = form->OutputFile;
    Button2 = form->Button2;
    ProgressBar1 = form->ProgressBar1;
    Memo1 = form->Memo1;
    Button3 = form->Button3;
    Button4 = form->Button4;
    Label3 = form->Label3;
    Label4 = form->Label4;
    OldMemo = form->OldMemo;
    NewMemo = form->NewMemo;
    progressDisplay = std::make_unique<ProgressBarDisplay>(ProgressBar1);
    logDisplay = std::make_unique<LogMemoDisplay>(Memo1);

    // The window opens where it was designed, with its designed outer size, on the
    // button-face background.
    move(198, 117);
    KeepOuterSize(this, QSize(928, 480));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    fitCaptions({{Label1, InputFile}, {Label2, OutputFile}, {Label3, OldMemo}, {Label4, NewMemo}});
    // The first control in tab order takes the focus when the window is shown.
    Button1->setFocus();

    // A file dropped from a file manager is chosen as "..." chooses one.
    AcceptDroppedFiles(
        InputFile, [this](const QString& name) { showChosenInput(InputFile, OutputFile, name); });

    // An error leaving a handler is shown before it could reach Qt's own frames.
    const auto showingErrors = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunShowingErrors([this, handler] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, showingErrors(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, showingErrors(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, showingErrors(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, showingErrors(&TForm1::Button4Click));
}

TForm1::~TForm1() {
    // The program's boxes are owned by Form1 while it exists, never by a window that is gone.
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click() {
    InputFile->clear();
    OutputFile->clear();
    if (!OpenDialog1->Execute()) return;
    showChosenInput(InputFile, OutputFile, OpenDialog1->FileName());
}

void TForm1::Button2Click() {
    const ReplaceRequest request{fileName(InputFile), fileName(OutputFile), MemoLines(OldMemo),
                                 MemoLines(NewMemo)};
    ReplaceTargets targets;
    targets.progress = progressDisplay.get();
    targets.log = logDisplay.get();
    targets.abortFlag = &AbortFlag;
    targets.traceFlag = &TraceFlag;
    // A second run nested in the first would fight over the same bar and log: Replace waits
    // for the run to end, whichever way it ends. Disabling it hands its focus on to the log;
    // the focus comes back when the run ends, unless the user has put it elsewhere meanwhile.
    QPointer<QWidget> focusBefore;
    QPointer<QWidget> focusMoved;
    targets.running = [&, this](bool running) {
        if (running) {
            focusBefore = focusWidget();
            Button2->setEnabled(false);
            focusMoved = focusWidget();
            return;
        }
        Button2->setEnabled(true);
        if (focusBefore && focusWidget() == focusMoved) focusBefore->setFocus(Qt::OtherFocusReason);
        progressDisplay->Flush();
        logDisplay->Flush();
    };
    ReplaceCommand(request, targets);
}

void TForm1::Button3Click() {
    AbortFlag = true;
}

void TForm1::Button4Click() {
    TraceFlag = !TraceFlag;
    logDisplay->Add(LogEvent::TraceSwitched());
}
