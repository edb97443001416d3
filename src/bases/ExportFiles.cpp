/*
 * POSIX folder helpers for moving files out and in. OutputFolder owns a directory descriptor and
 * creates subfolders and files relative to it, refusing symbolic links and names that already
 * exist. InputFolder opens paths under its folder one component at a time without following links,
 * accepts only regular files and reads them up to a limit. Problems with the folders given are
 * reported as TransferError, and failures while writing as EStreamError.
 */
#include "bases/ExportFiles.h"

#include "bases/UserExport.h"
#include "bases/UserFiles.h"
#include "platform/Streams.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvelo {
namespace {

// Reads errno at call time, so it must come before any call that can change errno; WriteFile and
// openFile save it before close for that reason.
std::string reason() {
    return std::strerror(errno);
}

// Whether the folder open as `fd` has no entries besides "." and "..".
bool isEmptyFolder(int fd) {
    // A copy is handed to fdopendir because closedir closes the descriptor it was given; fd_
    // itself stays open.
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    ::closedir(dir);
    return empty;
}

int openFolder(int at, const char* path) {
    return ::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

// ---- OutputFolder -----------------------------------------------------------

OutputFolder OutputFolder::Create(const std::string& path) {
    if (path.empty()) throw TransferError("no export folder given");
    // A folder created here is known to be empty; an existing one is accepted only when it has no
    // entries.
    const bool created = ::mkdir(path.c_str(), 0755) == 0;
    if (!created && errno != EEXIST)
        throw TransferError("cannot create the folder " + path + ": " + reason());
    const int fd = openFolder(AT_FDCWD, path.c_str());
    if (fd < 0) throw TransferError(path + " is not a folder that can be written: " + reason());
    if (!created && !isEmptyFolder(fd)) {
        ::close(fd);
        throw TransferError("the folder " + path + " is not empty");
    }
    return OutputFolder(fd, path);
}

OutputFolder OutputFolder::Open(const std::string& path) {
    kvelo::MakeFolder(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw EStreamError("cannot open the folder " + path + ": " + reason());
    return OutputFolder(fd, path);
}

// The moved-from object is left with -1, so its destructor closes nothing.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// The name is resolved against this folder's descriptor, not its path, so a rename of the path
// after opening does not redirect the new folder.
OutputFolder OutputFolder::MakeFolder(const std::string& name) const {
    const std::string path = path_ + "/" + name;
    if (::mkdirat(fd_, name.c_str(), 0755) != 0)
        throw EStreamError("cannot create the folder " + path + ": " + reason());
    const int fd = openFolder(fd_, name.c_str());
    if (fd < 0) throw EStreamError("cannot open the folder " + path + ": " + reason());
    return OutputFolder(fd, path);
}

void OutputFolder::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // O_EXCL makes an existing file, or a link, of that name fail instead of being overwritten.
    const int fd =
        ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw EStreamError("cannot create " + path_ + "/" + name + ": " + reason());
    const bool written = WriteAllToFd(fd, bytes.data(), bytes.size());
    // errno is saved before close can change it.
    const std::string why = reason();
    // A failing close counts as a failed write, even when every byte was handed over.
    if (::close(fd) != 0 || !written)
        throw EStreamError("cannot write " + path_ + "/" + name + ": " + why);
}

void OutputFolder::Sync() const {
    // syncfs flushes the whole file system the folder is on, not only this folder.
    if (::syncfs(fd_) != 0) throw EStreamError("cannot flush " + path_ + ": " + reason());
}

// ---- InputFolder ------------------------------------------------------------

InputFolder::InputFolder(const std::string& path)
    : fd_(openFolder(AT_FDCWD, path.c_str())), path_(path) {
    if (fd_ < 0) throw TransferError("cannot open the folder " + path + ": " + reason());
}

InputFolder::~InputFolder() {
    ::close(fd_);
}

int InputFolder::openFile(const std::string& relative) const {
    int at = fd_;
    size_t start = 0;
    // Each '/'-separated component is opened under the previous one: "img/a.png" opens "img" under
    // fd_, then "a.png" under it. Each step's descriptor is closed once the next is open, and fd_
    // is never closed here.
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        const int next = openFolder(at, relative.substr(start, slash - start).c_str());
        if (at != fd_) ::close(at);
        if (next < 0) throw TransferError("cannot open " + relative + ": " + reason());
        at = next;
    }
    // O_NONBLOCK: a named pipe put in place of a file must not stop the import.
    const int fd =
        ::openat(at, relative.c_str() + start, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const std::string why = reason();
    if (at != fd_) ::close(at);
    if (fd < 0) throw TransferError("cannot open " + relative + ": " + why);
    struct stat st {};
    // The type is checked on the opened descriptor, so directories, devices and pipes are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw TransferError(relative + " is not a regular file");
    }
    return fd;
}

uint64_t InputFolder::FileSize(const std::string& relative) const {
    // Going through openFile gives the size the same component and regular-file checks as
    // ReadFile.
    const int fd = openFile(relative);
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    return uint64_t(st.st_size);
}

std::vector<uint8_t> InputFolder::ReadFile(const std::string& relative, uint64_t maxBytes) const {
    const int fd = openFile(relative);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file returns what was read. A read error, or a chunk that would pass maxBytes,
        // throws: with maxBytes 100000, a second 65536-byte chunk makes 131072 and fails, while a
        // file of exactly maxBytes is returned.
        if (n <= 0 || bytes.size() + size_t(n) > maxBytes) {
            const bool failed = n != 0;
            ::close(fd);
            if (failed)
                throw TransferError("cannot read " + relative + " (too large or unreadable)");
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

} // namespace kvelo
