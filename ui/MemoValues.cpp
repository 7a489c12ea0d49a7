/*
 * Converts both ways between memo lines and byte values. DecodeMemoValues undoes escapes in place
 * and stops at the first bad line; MemoText builds the text, escaped on request, and
 * ValuesNeedEscapes tells whether plain text would lose something. The last two share a round trip
 * through QString as their test for locale text.
 */
#include "MemoValues.h"

#include "ByteValues.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace {

QString localText(const std::string& bytes) {
    return QString::fromLocal8Bit(QByteArray::fromStdString(bytes));
}

bool isLocalText(const std::string& bytes) {
    // Bytes the locale cannot decode come back changed from the round trip, so equality proves the
    // text survives a memo unharmed.
    return localText(bytes).toLocal8Bit().toStdString() == bytes;
}

bool hasControlByte(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Bytes that are no text in the locale's encoding become \xHH, from the first such byte on;
// text before it stays readable.
std::string escapedValue(const std::string& bytes) {
    const std::string escaped = EncodeEscapes(bytes);
    if (isLocalText(escaped)) return escaped;
    std::string text;
    // Reached only when the round trip fails: ASCII passes through, including escapes already
    // made, and each byte from 0x80 up becomes hex, so 0xE9 gives \xE9.
    for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
            continue;
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        text += "\\x";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace

// On failure the lines before the bad one are already decoded, so the list is then a mixture.
QString DecodeMemoValues(std::vector<std::string>& lines, const QString& memoCaption) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            lines[i] = DecodeEscapes(lines[i]);
        } catch (const BadValue& bad) {
            // The position as the user counts it: in characters, not in the locale's bytes.
            const QString where =
                bad.Position() > 0
                    ? QStringLiteral(" at position %1")
                          .arg(localText(lines[i].substr(0, bad.Position() - 1)).size() + 1)
                    : QString();
            return QStringLiteral("%1 line %2, \"%3\": %4%5")
                .arg(memoCaption, QString::number(i + 1), localText(lines[i]),
                     QString::fromStdString(bad.what()), where);
        }
    }
    return {};
}

bool ValuesNeedEscapes(const std::vector<std::string>& values) {
    return std::any_of(values.begin(), values.end(), [](const std::string& value) {
        return hasControlByte(value) || !isLocalText(value);
    });
}

QString MemoText(const std::vector<std::string>& values, bool escapes) {
    QStringList lines;
    for (const std::string& value : values)
        lines.append(localText(escapes ? escapedValue(value) : value));
    QString text = lines.join(QLatin1Char('\n'));
    // TextLines drops one empty tail, so "a" and "" must become "a\n\n" to read back as two
    // values.
    if (!values.empty() && values.back().empty()) text += QLatin1Char('\n');
    return text;
}
