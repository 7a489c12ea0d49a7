/*
 * Cuts text at line feeds and turns each piece into locale bytes; MemoLines only passes the box's
 * plain text on.
 */
#include "MemoLines.h"

#include <QPlainTextEdit>
#include <QStringList>

std::vector<std::string> TextLines(const QString& text) {
    QStringList parts = text.split(QLatin1Char('\n'));
    // Only one empty tail goes: "a\n\n" yields "a" and "", while empty text yields no lines.
    if (!parts.isEmpty() && parts.constLast().isEmpty()) parts.removeLast();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(parts.size()));
    for (const QString& part : parts)
        lines.push_back(part.toLocal8Bit().toStdString());
    return lines;
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    return TextLines(memo->toPlainText());
}
