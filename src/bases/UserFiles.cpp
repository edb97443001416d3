/*
 * Implements the user-data file steps with POSIX calls and std::filesystem. KeepCopy and SetAside
 * are built on link(), which never replaces an existing name, and fall back to a whole-file atomic
 * copy or a rename when linking fails. Temporary files are named "." + name + "." + six random
 * characters next to their target; IsTemporaryOf recognises that pattern, so
 * RemoveStaleTemporaries can clear what an interrupted copy left. Failures raise EStreamError,
 * whose message holds the path and the strerror text.
 */
#include "bases/UserFiles.h"

#include "platform/Streams.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace kvelo {
namespace {

namespace fs = std::filesystem;

// Keeps the trailing slash: "data/user.db" gives "data/" and a bare name gives an empty string, so
// FolderOf(path) + NameOf(path) rebuilds the path.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

// The temporary name WriteFileAtomic's mkostemp pattern also produces.
std::string TemporaryName(const std::string& path) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string suffix(6, 'x');
    // sizeof counts the terminating NUL, hence the minus one: 62 characters to choose from.
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return FolderOf(path) + "." + NameOf(path) + "." + suffix;
}

bool IsTemporaryOf(const std::string& fileName, const std::string& name) {
    // The shortest match is a dot, a one-byte name, a dot and six characters, 9 bytes in all. The
    // second dot must sit seven from the end, so ".user.db.Ab3xYz" (15 bytes) yields the base
    // "user.db".
    if (fileName.size() < 9 || fileName[0] != '.' || fileName[fileName.size() - 7] != '.')
        return false;
    const std::string base = fileName.substr(1, fileName.size() - 8);
    return name.empty() ? !base.empty() : base == name;
}

[[noreturn]] void Fail(const char* what, const std::string& path) {
    throw EStreamError(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// Links `from` under a fresh temporary name next to `to`; empty when the
// file system has no hard links.
std::string LinkBesides(const std::string& from, const std::string& to) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = TemporaryName(to);
        // link() fails with EEXIST instead of replacing, so a collision only costs another random
        // name. Any other error ends the search with an empty result.
        if (::link(from.c_str(), temp.c_str()) == 0) return temp;
        if (errno != EEXIST) return {};
    }
    return {};
}

} // namespace

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<uint64_t> FileSizeOf(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    return uint64_t(size);
}

void KeepCopy(const std::string& from, const std::string& to) {
    const std::string temp = LinkBesides(from, to);
    // An empty name, whether links failed or 100 names were taken, falls back to reading the whole
    // file into memory and writing it atomically.
    if (temp.empty()) {
        const std::vector<uint8_t> bytes = ReadWholeFile(from);
        WriteFileAtomic(to, bytes.data(), bytes.size());
        return;
    }
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        // unlink may overwrite errno, so the rename's error is restored for the message Fail
        // builds.
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        Fail("Cannot replace", to);
    }
}

std::string SetAside(const std::string& path, const std::string& suffix) {
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target =
            path + suffix + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        // A taken name is detected rather than overwritten, and the original name is removed only
        // once the new one exists. With suffix ".bad" the names tried are "x.bad", "x.bad-2" and
        // so on, up to "x.bad-999".
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // No hard links here: a rename, after checking that the name is free.
        if (FileExists(target)) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        Fail("Cannot move", path);
    }
    // All 999 names were taken; errno is set so that the message reports an existing file.
    errno = EEXIST;
    Fail("Cannot move", path);
}

std::string DamagedSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // The formatted text is 24 bytes, well inside the 32-byte buffer.
    std::strftime(text, sizeof text, ".damaged-%Y%m%d-%H%M%S", &local);
    return text;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    std::error_code error;
    // One error_code serves the listing, the type check and the removal, so the first failure of
    // any of them ends the scan without throwing; only regular files are removed.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        if (IsTemporaryOf(fileName, name) && it->is_regular_file(error))
            fs::remove(it->path(), error);
    }
}

void MakeFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw EStreamError("Cannot create folder " + folder + ": " + error.message());
}

} // namespace kvelo
