// Small helpers shared by the window tests: a fresh window per test, files, the log's lines.
#pragma once

#include "LogLines.h"
#include "LogMemo.h"
#include "Unit1.h"

#include <QFile>
#include <QTest>

#include <memory>

// Clears both global flags first, so a value left by an earlier test does not carry over. The
// caller owns the window; Form1 only borrows it.
inline std::unique_ptr<TForm1> ShowFreshWindow() {
    AbortFlag = false;
    TraceFlag = false;
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    return window;
}

inline void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // qFatal ends the whole test program, so no test goes on without its input file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

inline QByteArray ReadFile(const QString& name) {
    QFile file(name);
    // The marker text tells a file that cannot be opened from an empty one.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

inline QStringList LogLinesOf(const TForm1& window) {
    QStringList lines;
    const LogLines* model = window.Memo1->Lines();
    for (int row = 0; row < model->rowCount(); ++row)
        lines.append(model->Text(row));
    return lines;
}
