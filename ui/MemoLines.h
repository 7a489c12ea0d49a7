// The lines of a multi-line text box as the commands read them: the text's own lines, split
// at line breaks (not the lines as wrapped on screen), a last empty line not counted, each
// line as bytes in the locale's encoding.
#pragma once

#include <string>
#include <vector>

class QPlainTextEdit;
class QString;

std::vector<std::string> TextLines(const QString& text);
std::vector<std::string> MemoLines(const QPlainTextEdit* memo);
