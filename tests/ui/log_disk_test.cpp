// The log never takes the room the output needs: a dense run of 256 MiB in the window, with
// the output and the log's temporary folder on one small RAM disk (tmpfs) that holds the
// output with room to spare but not the log as text, finishes correctly with the right
// output; the log keeps its first lines, a marker that says why the rest is missing, and the
// newest lines with the summary. Needs the right to mount a tmpfs (root); skipped otherwise.
#include "ModalAnswerer.h"
#include "Sanitizers.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Lines of words, four occurrences in each: dense text, one occurrence per ten bytes.
const QByteArray chunkLine = "Bonjour le chien est la Bonjour de chien\n";
const QByteArray replacedLine = "Salut les coains le loup est la Salut les coains de loup\n";
// The end: the engine leaves occurrences in the last bytes alone; these have none.
const QByteArray filler = "..............\n";

bool run(const QString& program, const QStringList& arguments, QString& output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        output = process.errorString();
        return false;
    }
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class LogDiskTest : public QObject {
    Q_OBJECT

  private slots:
    void denseRunFinishesOnADiskWithoutRoomForATextLog();
};

void LogDiskTest::denseRunFinishesOnADiskWithoutRoomForATextLog() {
    if (RunsUnderSanitizers())
        QSKIP("26 M log lines take too long under the sanitizers; the plain build runs it");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString disk = folder.filePath("disk");
    QVERIFY(QDir(folder.path()).mkdir("disk"));
    QString said;
    // 640 MiB: the output takes 356 MiB, the log as text would take over 800 MiB.
    if (!run("mount", {"-t", "tmpfs", "-o", "size=640m", "tmpfs", disk}, said))
        QSKIP(qPrintable("cannot mount a tmpfs here (" + said + ")"));
    const auto unmount = qScopeGuard([&] {
        QString ignored;
        run("umount", {disk}, ignored);
    });

    const qsizetype lines = (qsizetype{256} << 20) / chunkLine.size();
    {
        QFile input(folder.filePath("in"));
        QVERIFY(input.open(QIODevice::WriteOnly));
        const QByteArray block = chunkLine.repeated(4096);
        for (qsizetype written = 0; written < lines; written += 4096)
            QVERIFY(input.write(block.constData(),
                                std::min<qsizetype>(4096, lines - written) * chunkLine.size()) > 0);
        QVERIFY(input.write(filler) == filler.size());
    }

    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", disk.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (temporaryBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporaryBefore);
    });
    auto window = ShowFreshWindow();
    window->InputFile->setText(folder.filePath("in"));
    window->OutputFile->setText(disk + "/out");
    ModalAnswerer boxes;
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    QCOMPARE(boxes.SeenTexts(), QStringList{"Correctly finished"});

    QFile output(disk + "/out");
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.size(), lines * replacedLine.size() + filler.size());
    const QByteArray expectedBlock = replacedLine.repeated(4096);
    for (qsizetype read = 0; read < lines; read += 4096) {
        const qsizetype count = std::min<qsizetype>(4096, lines - read) * replacedLine.size();
        const QByteArray got = output.read(count);
        QVERIFY2(got == expectedBlock.left(count), qPrintable(QString("at line %1").arg(read)));
    }
    QCOMPARE(output.readAll(), filler);

    const LogLines* log = window->Memo1->Lines();
    QVERIFY(!log->Store().Complete());
    QVERIFY2(log->Text(static_cast<int>(log->Store().MarkerRow()))
                 .endsWith("not kept here: the log's temporary file would leave too little free "
                           "space on its disk ---"),
             qPrintable(log->Text(static_cast<int>(log->Store().MarkerRow()))));
    QCOMPARE(log->Text(0), QStringLiteral("at 0: pattern 0 replaced"));
    const int rows = log->rowCount();
    QCOMPARE(log->Text(rows - 3), QStringLiteral("Found occurences:"));
    QCOMPARE(log->Text(rows - 2), QString::number(2 * lines) + " pattern 0");
    QCOMPARE(log->Text(rows - 1), QString::number(2 * lines) + " pattern 1");
}

WINDOW_TEST_MAIN(LogDiskTest)

#include "log_disk_test.moc"
