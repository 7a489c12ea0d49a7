/*
 * Passes the arguments on unchanged and allows console sequences only on a stream that is a
 * terminal.
 */
#include "Console.h"

#include <unistd.h>

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void SetBinaryStandardStreams() {}

bool EnableConsoleSequences(std::FILE* stream) {
    return stream != nullptr && ::isatty(::fileno(stream)) == 1;
}
