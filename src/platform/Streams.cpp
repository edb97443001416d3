/*
 * Byte streams and whole-file access. TStream's typed readers and writers move little-endian
 * integers, doubles and length-prefixed strings through the virtual Read and Write of its
 * subclasses, throwing when a transfer comes up short. TMemoryStream keeps a growable buffer,
 * TByteViewStream reads bytes it is given, and both seek through resolveSeek. MappedFile maps a
 * regular file read-only, and WriteFileAtomic replaces a file by writing a temporary file beside
 * it, syncing it and renaming it over the target.
 */
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvelo {
namespace {

int64_t resolveSeek(int64_t offset, SeekOrigin origin, int64_t position, int64_t size) {
    int64_t base = 0;
    switch (origin) {
    case SeekOrigin::Beginning:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = position;
        break;
    case SeekOrigin::End:
        base = size;
        break;
    }
    // The checks run before the addition so it cannot overflow; a result below zero is refused and
    // one past the end is allowed: offset -5 from position 3 throws, and offset 10 from the end of
    // 4 bytes gives 14.
    if ((offset < 0 && base < -offset) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        throw EStreamError("Stream seek error");
    return base + offset;
}

std::string systemError(const std::string& what, const std::string& path) {
    // strerror reads errno, so this must run before any other call that may change it.
    return what + " " + path + ": " + std::strerror(errno);
}

// Every file the program reads is opened here.
int openRegularFileForReading(const std::string& path) {
    // O_NONBLOCK: opening a named pipe without a writer would wait forever;
    // it is refused by the check below instead.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw EStreamError(systemError("Cannot open file", path));
    // fstat on the open descriptor checks the very file that was opened; directories, devices and
    // named pipes are refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EStreamError("Cannot open file " + path + ": not a regular file");
    }
    return fd;
}

} // namespace

void TStream::ReadBuffer(void* buffer, size_t count) {
    // A zero count never calls Read; any shorter read throws EReadError, so callers never see
    // partial data.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

uint8_t TStream::ReadU8() {
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TStream::ReadU16() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int16_t TStream::ReadI16() {
    return static_cast<int16_t>(ReadU16());
}

uint32_t TStream::ReadU32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t TStream::ReadI32() {
    return static_cast<int32_t>(ReadU32());
}

double TStream::ReadDouble() {
    uint8_t b[8];
    ReadBuffer(b, 8);
    uint64_t bits = 0;
    // Built from b[7] down, so b[0] lands in the low byte, the same order WriteDouble uses; memcpy
    // turns the bits into a double without breaking aliasing rules.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string TStream::ReadBytes(size_t count) {
    // Bound the allocation by what the stream can still deliver.
    const int64_t left = Size() - Position();
    if (left < 0 || static_cast<uint64_t>(left) < count) throw EReadError("Stream read error");
    std::string s(count, '\0');
    ReadBuffer(s.data(), count);
    return s;
}

std::string TStream::ReadCountedString() {
    // The length is a 16-bit little-endian prefix, so at most 65535 bytes follow.
    return ReadBytes(ReadU16());
}

void TStream::WriteU8(uint8_t value) {
    WriteBuffer(&value, 1);
}

void TStream::WriteU16(uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBuffer(b, 2);
}

void TStream::WriteI32(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    WriteBuffer(b, 4);
}

void TStream::WriteDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteBuffer(b, 8);
}

void TStream::WriteBytes(const std::string& bytes) {
    WriteBuffer(bytes.data(), bytes.size());
}

void TStream::WriteCountedString(const std::string& bytes) {
    // Longer strings are cut to 65535 bytes so the prefix matches what follows: 70000 bytes write
    // 65535.
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    WriteU16(static_cast<uint16_t>(n));
    WriteBuffer(bytes.data(), n);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 means the rest of the source; with nothing left, the buffer is empty and the
    // loop does not run.
    if (count == 0) count = std::max<int64_t>(0, source.Size() - source.Position());
    // At most 64 KiB is buffered whatever the count; a short source throws from ReadBuffer partway
    // through the copy.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    int64_t copied = 0;
    while (copied < count) {
        const auto want = static_cast<size_t>(std::min<int64_t>(count - copied, buffer.size()));
        source.ReadBuffer(buffer.data(), want);
        WriteBuffer(buffer.data(), want);
        copied += static_cast<int64_t>(want);
    }
    return copied;
}

// --- TMemoryStream ---------------------------------------------------------

size_t TMemoryStream::Read(void* buffer, size_t count) {
    // Reading at or past the end returns 0, which ReadBuffer turns into an error.
    if (position_ >= Size()) return 0;
    const size_t n = std::min<size_t>(count, static_cast<size_t>(Size() - position_));
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return 0;
    const auto end = static_cast<size_t>(position_) + count;
    // A write after a seek past the end grows the buffer, and resize fills the gap with zero
    // bytes.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    position_ = resolveSeek(offset, origin, position_, Size());
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("Stream size error");
    data_.resize(static_cast<size_t>(size));
    // Shrinking below the position pulls the position back to the new end.
    position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
    // The buffer is handed over without copying, and the position goes back to 0.
    position_ = 0;
    return std::move(data_);
}

// --- TByteViewStream -------------------------------------------------------

size_t TByteViewStream::Read(void* buffer, size_t count) {
    if (position_ >= static_cast<int64_t>(size_)) return 0;
    const size_t n = std::min<size_t>(count, size_ - static_cast<size_t>(position_));
    std::memcpy(buffer, data_ + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

int64_t TByteViewStream::Seek(int64_t offset, SeekOrigin origin) {
    position_ = resolveSeek(offset, origin, position_, Size());
    return position_;
}

// --- MappedFile ------------------------------------------------------------

MappedFile::MappedFile(const std::string& path) : path_(path) {
    const int fd = openRegularFileForReading(path);
    // The size comes from seeking to the end of the open descriptor.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        throw EStreamError(systemError("Cannot read file", path));
    }
    size_ = static_cast<size_t>(end);
    // mmap refuses a zero length, so an empty file is left unmapped with Size 0.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            throw EStreamError(systemError("Cannot map file", path));
        }
        // The mapping outlives the descriptor, so the descriptor is closed below either way.
        data_ = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    // Only a mapped file is unmapped; empty files never were.
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

// --- whole files -----------------------------------------------------------

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    MappedFile map(path);
    // The bytes are copied so the mapping can go when map leaves scope.
    return std::vector<uint8_t>(map.Data(), map.Data() + map.Size());
}

bool WriteAllToFd(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A write interrupted by a signal is retried; a short write advances and writes the rest,
        // and a zero or failed write gives false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

// The permission bits a new file gets: those of the file it replaces, else
// rw-r--r-- less the process's umask.
mode_t permissionsFor(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link at the path, so a link target's bits are not taken.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is not synced, and fsync's result is ignored.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    // A path ending in a slash, such as "data/", has no file name and is refused.
    if (name.empty()) throw EStreamError("Cannot write file " + path + ": no file name");
    // A fresh name made with O_EXCL: nothing anyone placed in the folder
    // beforehand (a symbolic link, a file) is opened or followed.
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw EStreamError(systemError("Cannot create file", path));
    // The reason is formatted first, while errno still holds the failing call's error, before
    // close and unlink can change it.
    const auto fail = [&temp, &path](int openFd) {
        const std::string reason = systemError("Cannot write file", path);
        if (openFd >= 0) ::close(openFd);
        ::unlink(temp.c_str());
        throw EStreamError(reason);
    };
    // The data is synced before the rename, so the name never points at a file whose bytes have
    // not reached the disk.
    if (::fchmod(fd, permissionsFor(path)) != 0 ||
        !WriteAllToFd(fd, static_cast<const uint8_t*>(data), size) || ::fsync(fd) != 0)
        fail(fd);
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) fail(-1);
    // Syncing the folder makes the rename itself durable; an empty folder part means the current
    // directory.
    syncFolder(folder.empty() ? "." : folder);
}

} // namespace kvelo
