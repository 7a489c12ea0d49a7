// The pattern memos' lines as values: decoded with bytereplace-cli's escapes when the
// window's escapes box is on, and the other way, the memo text that shows a list of values.
#pragma once

#include <QString>

#include <string>
#include <vector>

// Decodes each line in place; returns the message for the first line that cannot be decoded
// (naming the memo by its caption, the line and the position in it), or an empty string.
QString DecodeMemoValues(std::vector<std::string>& lines, const QString& memoCaption);

// True when some value holds a byte that a memo cannot show as it is: a control byte, or
// bytes that are no text in the locale's encoding.
bool ValuesNeedEscapes(const std::vector<std::string>& values);

// The memo text whose lines are these values: escaped when escapes is on, as the locale's
// text otherwise. It ends with a line break when the last value is empty, so that the empty
// last line still counts.
QString MemoText(const std::vector<std::string>& values, bool escapes);
