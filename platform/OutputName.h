// What the command line looks at before a run writes to OUTPUT: whether the name holds a file
// the run would replace, whether it is the input under another name, and, for a dry run,
// whether a new file could be made where the run would make it. Looks only: nothing is
// opened for writing or created.
#pragma once

#include <string>

enum class OutputNameKind {
    // No entry of that name (or a symbolic link that leads nowhere): the run creates it.
    Free,
    // A regular file, directly or through symbolic links: the run would replace it.
    ExistingFile,
    // A device, a FIFO, a socket, a folder: written where it stands, or refused by the run.
    Other,
};

OutputNameKind LookAtOutputName(const std::string& name);

// True when both names reach one existing file (a hard link, a symbolic link, another
// spelling).
bool NamesSameFile(const std::string& a, const std::string& b);

// Why the run could not make its new file for name (its folder missing or not writable, an
// existing file it may not replace), as "Cannot create file ..." says it; empty when it could.
std::string OutputCreationProblem(const std::string& name);
