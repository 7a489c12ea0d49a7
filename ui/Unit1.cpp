#include "Unit1.h"

#include "ErrorDisplay.h"
#include "FileDrop.h"
#include "FileNameRules.h"
#include "GrowingLayout.h"
#include "LogMemo.h"
#include "LogMemoAccessible.h"
#include "LogMemoDisplay.h"
#include "MemoLines.h"
#include "MessageBoxes.h"
#include "OpenDialog.h"
#include "OutputName.h"
#include "ProgressBarDisplay.h"
#include "ReplaceCommand.h"
#include "ScreenPlacement.h"
#include "TableFiles.h"
#include "UnclippedCaptions.h"
#include "ui_Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <initializer_list>
#include <utility>

TForm1* Form1 = nullptr;
bool AbortFlag = false;
bool TraceFlag = false;

namespace {
std::string fileName(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

// A chosen input, spelt as the system spells names, and the output name proposed for it.
void showChosenInput(QLineEdit* input, QLineEdit* output, const QString& chosen) {
    const std::string name = NativeFileName(QFile::encodeName(chosen).toStdString());
    input->setText(QFile::decodeName(QByteArray::fromStdString(name)));
    output->setText(QFile::decodeName(QByteArray::fromStdString(ProposedOutputName(name))));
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
    InstallLogMemoAccessibility();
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
    EscapesBox = form->EscapesBox;
    CountOnlyBox = form->CountOnlyBox;
    IgnoreCaseBox = form->IgnoreCaseBox;
    WholeWordsBox = form->WholeWordsBox;
    LoadTableButton = form->LoadTableButton;
    SaveTableButton = form->SaveTableButton;
    progressDisplay = std::make_unique<ProgressBarDisplay>(ProgressBar1);
    logDisplay = std::make_unique<LogMemoDisplay>(Memo1);

    // The window opens where it was designed, with its designed outer size, where the screen
    // has room for it; on the button-face background.
    PlaceOnScreen(this, QRect(198, 117, 928, 480));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    fitCaptions({{Label1, InputFile}, {Label2, OutputFile}, {Label3, OldMemo}, {Label4, NewMemo}});
    LetCaptionsUseMargins(this, {Button1, Button2, Button3});
    // Enlarged, the window gives half its extra width to the names, the bar and "...", the
    // other half and all its extra height to the log; the memos take the extra height too,
    // and Replace, Trace, the bar and Abort move down below them.
    GrowWithWindow(this, QSize(928, 480),
                   {{InputFile, 0, 0.5},
                    {OutputFile, 0, 0.5},
                    {ProgressBar1, 0, 0.5, false, true},
                    {Button1, 0.5, 0},
                    {Memo1, 0.5, 0.5, true},
                    {OldMemo, 0, 0, true},
                    {NewMemo, 0, 0, true},
                    {Button2, 0, 0, false, true},
                    {Button4, 0, 0, false, true},
                    {Button3, 0, 0, false, true}});
    // The first control in tab order takes the focus when the window is shown.
    Button1->setFocus();

    // A file dropped from a file manager anywhere on the window is chosen as "..." chooses
    // one; of several, the first, and a box says so once the drop is over.
    AcceptDroppedFiles(this, [this](const QStringList& names) {
        showChosenInput(InputFile, OutputFile, names.front());
        if (names.size() == 1) return;
        QTimer::singleShot(0, this, [count = names.size(), first = names.front()] {
            ShowMessage(QStringLiteral("Only one input file is taken."),
                        QStringLiteral("%1 files were dropped; the first, \"%2\", is the input.")
                            .arg(count)
                            .arg(QDir::toNativeSeparators(first)));
        });
    });

    // An error leaving a handler is shown before it could reach Qt's own frames.
    const auto showingErrors = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunShowingErrors([this, handler] { (this->*handler)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, showingErrors(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, showingErrors(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, showingErrors(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, showingErrors(&TForm1::Button4Click));
    // The memos' own menu carries the table's buttons and the escapes box too.
    for (QPlainTextEdit* memo : {OldMemo, NewMemo}) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](QPoint at) {
            const std::unique_ptr<QMenu> menu(memo->createStandardContextMenu(at));
            menu->addSeparator();
            menu->addAction(LoadTableButton->text(), LoadTableButton, &QPushButton::click);
            menu->addAction(SaveTableButton->text(), SaveTableButton, &QPushButton::click);
            QAction* escapes = menu->addAction(EscapesBox->text());
            escapes->setCheckable(true);
            escapes->setChecked(EscapesBox->isChecked());
            connect(escapes, &QAction::toggled, EscapesBox, &QCheckBox::setChecked);
            menu->exec(memo->viewport()->mapToGlobal(at));
        });
    }
    connect(LoadTableButton, &QPushButton::clicked, this, showingErrors(&TForm1::LoadTableClick));
    connect(SaveTableButton, &QPushButton::clicked, this, showingErrors(&TForm1::SaveTableClick));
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
    const ReplaceRequest request{fileName(InputFile),
                                 fileName(OutputFile),
                                 MemoLines(OldMemo),
                                 MemoLines(NewMemo),
                                 EscapesBox->isChecked(),
                                 CountOnlyBox->isChecked(),
                                 {IgnoreCaseBox->isChecked(), WholeWordsBox->isChecked()}};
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
        this->running = running;
        if (running) {
            if (RunStarting) RunStarting();
            focusBefore = focusWidget();
            Button2->setEnabled(false);
            focusMoved = focusWidget();
            return;
        }
        Button2->setEnabled(true);
        if (focusBefore && focusWidget() == focusMoved) focusBefore->setFocus(Qt::OtherFocusReason);
        progressDisplay->Flush();
        logDisplay->Flush();
        if (closeAfterRun) QTimer::singleShot(0, this, &QWidget::close);
    };
    targets.closing = [this] { return closeAfterRun; };
    ReplaceCommand(request, targets);
}

void TForm1::Button3Click() {
    AbortFlag = true;
}

void TForm1::Button4Click() {
    TraceFlag = !TraceFlag;
    logDisplay->Add(LogEvent::TraceSwitched());
}

void TForm1::LoadTableClick() {
    QString folder = OpenDialog1->Folder();
    const QString name = AskTableToLoad(this, folder);
    if (name.isEmpty()) return;
    OpenDialog1->SetFolder(folder);
    LoadTable(name);
}

void TForm1::SaveTableClick() {
    QString folder = OpenDialog1->Folder();
    const QString name = AskTableToSave(this, folder);
    if (name.isEmpty()) return;
    OpenDialog1->SetFolder(folder);
    SaveTable(name);
}

bool TForm1::LoadTable(const QString& fileName) {
    const std::optional<MemoTable> table = LoadMemoTable(fileName, EscapesBox->isChecked());
    if (!table) return false;
    EscapesBox->setChecked(table->escapes);
    OldMemo->setPlainText(table->patterns);
    NewMemo->setPlainText(table->replacements);
    return true;
}

bool TForm1::SaveTable(const QString& fileName) {
    return SaveMemoTable(fileName,
                         {OldMemo->toPlainText(), NewMemo->toPlainText(), EscapesBox->isChecked()});
}

void TForm1::OpenInput(const QString& fileName) {
    const QString name = QFileInfo(fileName).absoluteFilePath();
    OpenDialog1->SetFileName(name);
    showChosenInput(InputFile, OutputFile, name);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!running) {
        QWidget::closeEvent(event);
        return;
    }
    // The run cannot see the request; it is stopped as Abort stops it, and the window goes
    // when the Replace handler has returned.
    event->ignore();
    if (closeAfterRun) return;
    if (!AskYesNo(QStringLiteral("A replacement is running. Stop it and close?"))) return;
    AbortFlag = true;
    closeAfterRun = true;
}
