// What a command-line program needs of its standard streams and arguments on each system:
// arguments in UTF-8, binary streams, escape sequences on a console. (Whether a stream is a
// terminal: LogFile.h.)
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program's arguments, UTF-8 encoded (on Windows read from the wide command line, so a
// name outside the ANSI code page arrives whole).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard input, output and error pass bytes unchanged: no CR added before LF, no Ctrl+Z
// taken for the end (Windows); nothing to do on POSIX.
void SetBinaryStandardStreams();

// Lets a console stream interpret escape sequences (erase to the end of the line); false
// where it cannot, and the caller draws without them.
bool EnableConsoleSequences(std::FILE* stream);

// The width of the terminal or console the stream writes to, in columns, asked afresh each
// time (the window may have been resized); 0 when it is none or does not say.
int TerminalColumns(std::FILE* stream);
