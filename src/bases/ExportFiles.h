// The folders an export writes and an import reads, handled through open
// folder descriptors: every name is looked up inside the folder, never
// through a symbolic link, so nothing outside the folder is touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvelo {

// A folder files are added to: it makes new files and sub-folders only
// (O_EXCL), so nothing that was there before is ever opened for writing.
class OutputFolder {
public:
    // `path` must be an empty folder or not exist (its parent must); it is
    // then created. Throws TransferError otherwise.
    static OutputFolder Create(const std::string& path);
    // `path`, created with its parents when missing, to add new files to.
    // Throws EStreamError.
    static OutputFolder Open(const std::string& path);
    OutputFolder(OutputFolder&& other) noexcept;
    ~OutputFolder();

    // A new sub-folder; throws EStreamError.
    OutputFolder MakeFolder(const std::string& name) const;
    // A new file holding `bytes`; throws EStreamError.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // Flushes everything written on this file system to the disk.
    void Sync() const;

private:
    OutputFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_; // for messages
};

// A folder an import reads.
class InputFolder {
public:
    // Throws TransferError when `path` is no folder (or a symbolic link).
    explicit InputFolder(const std::string& path);
    ~InputFolder();
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    // The size of the regular file at `relative` (a path that passed
    // IsSafeRelativePath), opened name by name without following links;
    // throws TransferError with the reason.
    uint64_t FileSize(const std::string& relative) const;
    // Its bytes, at most `maxBytes`; throws TransferError.
    std::vector<uint8_t> ReadFile(const std::string& relative, uint64_t maxBytes) const;

private:
    int openFile(const std::string& relative) const;
    int fd_;
    std::string path_;
};

} // namespace kvelo
