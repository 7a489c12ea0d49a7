// The system's temporary file on a disk said to have room to spare: tests of the file itself
// (no name, gone with the store, read back) must not depend on how full the machine's disk is,
// since the log spills only while its disk keeps a reserve free.
#pragma once

#include "ScratchFile.h"

#include <memory>
#include <string>

class ScratchWithRoom : public ScratchFile {
  public:
    explicit ScratchWithRoom(std::unique_ptr<ScratchFile> file) : file(std::move(file)) {}
    bool Write(uint64_t offset, const char* bytes, std::size_t count) override {
        const bool written = file->Write(offset, bytes, count);
        size = file->Size();
        error = file->Error();
        return written;
    }
    bool Read(uint64_t offset, char* bytes, std::size_t count) override {
        const bool read = file->Read(offset, bytes, count);
        error = file->Error();
        return read;
    }
    std::optional<Room> FreeSpace() const override {
        return Room{uint64_t{1} << 50, uint64_t{1} << 50};
    }

  private:
    std::unique_ptr<ScratchFile> file;
};

inline std::unique_ptr<ScratchFile> OpenScratchWithRoom(const std::string& folder,
                                                        std::string& error) {
    std::unique_ptr<ScratchFile> file = OpenScratchFile(folder, error);
    return file ? std::make_unique<ScratchWithRoom>(std::move(file)) : nullptr;
}
