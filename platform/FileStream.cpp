// The members of TFileStream that read alike on every system.
#include "FileStream.h"

#include "StreamBookkeeping.h"

#include <cerrno>

using namespace streams;

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : TFileStream(fileName, mode, CreateOptions{}) {}

EReadError TFileStream::ReadError(const std::string& reason) const {
    return EReadError("Error reading file \"" + FFileName + "\". " + reason);
}

EWriteError TFileStream::WriteError(int error) const {
    return EWriteError(writeMessage(FFileName, reasonText(error)), error == EPIPE);
}
