// The error classes raised by the platform layer and the units built on it. Every error
// carries a finished, human-readable message; the window's error display shows it as is.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

  private:
    std::string FMessage;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
    using Exception::Exception;
};

// A file that cannot be created (or emptied) for writing.
class EFCreateError : public Exception {
    using Exception::Exception;
};

// A read that failed, or an input that ended before its measured size.
class EReadError : public Exception {
    using Exception::Exception;
};

// Bytes the output refused: a full disk, a size limit, an I/O error, a failed sync or close.
class EWriteError : public Exception {
  public:
    using Exception::Exception;
    EWriteError(std::string message, bool closedPipe)
        : Exception(std::move(message)), FClosedPipe(closedPipe) {}
    // The reader of the pipe the bytes went to had closed it (EPIPE): nobody lost them.
    bool ClosedPipe() const noexcept { return FClosedPipe; }

  private:
    bool FClosedPipe = false;
};

// A count or index outside the range an operation accepts.
class ERangeError : public Exception {
    using Exception::Exception;
};

// An operation called on a class that does not implement it.
class EAbstractError : public Exception {
    using Exception::Exception;
};

// Memory that could not be had; the message says what it was for.
class EOutOfMemory : public Exception {
    using Exception::Exception;
};

// A size as people read it: "1.0 GB", "256.0 MB", "12.5 kB", "512 bytes".
std::string MemorySizeText(int64_t bytes);
