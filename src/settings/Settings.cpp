/*
 * Fills the process-wide Settings in CreateIniFiles: program and data folders, XDG user folders
 * checked for privacy, a private temporary folder, the user's kvel.ini read over the program's
 * copy, the language file, the title and Hyper.ini. lastPaths keeps the last paths so that
 * CreateLangFiles and kvLoadStr can redo the setup later. A map of hooks, run by CreateLangFiles,
 * lets callers react to a language change. The remaining functions clear folders, build the
 * refused-folder message and rotate splash pictures.
 */
#include "Settings.h"

#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Streams.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvelo {
namespace {

const std::string& probePrefix() {
    // Converted once, on first use, and kept for the whole process.
    static const std::string prefix = cp1251::fromUtf8("ИПС KVELO - ");
    return prefix;
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string executableDir() {
    char buf[4096];
    // readlink does not add a terminator, hence the spare byte. For "/opt/k/bin/kvelo" the result
    // keeps the slash: "/opt/k/bin/".
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? std::string(v) : fallback;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `path` and its missing parents with `mode`; true when it exists afterwards.
bool makePath(const std::string& path, mode_t mode) {
    // Starts at index 1 to skip the root slash. For "/a/b/c" it calls mkdir on "/a", then "/a/b",
    // then "/a/b/c". mkdir errors are ignored, and only the final isDirectory check decides.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), mode);
    ::mkdir(path.c_str(), mode);
    return isDirectory(path);
}

// The folders from the root down to `path`, without a trailing '/'.
std::vector<std::string> foldersDownTo(const std::string& path) {
    // For "/home/u/x/" this gives "/", "/home", "/home/u", "/home/u/x". The loop already adds the
    // last step when there is a trailing slash.
    std::vector<std::string> folders{"/"};
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        folders.push_back(path.substr(0, slash));
    if (path.size() > 1 && path.back() != '/') folders.push_back(path);
    return folders;
}

// A folder above a user folder: nobody but root and the user may rename what
// it holds (others may write to it only when it is sticky, as /tmp is).
bool isSafeAncestor(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != ::getuid()) return false;
    // Group or others may write only when the sticky bit keeps them from renaming entries they
    // don't own.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// `base` + `relative` with a trailing '/', created (mode 0700) when missing
// unless `create` is false; empty when `base` is unknown or a folder on the
// way is not safe, which is then noted in `refused` unless an earlier one is.
// A folder that was not created is checked down to its first missing step.
std::string privateUserFolder(const std::optional<std::string>& base, const std::string& relative,
                              bool create, std::string& refused) {
    const auto refuse = [&refused](const std::string& folder) {
        if (refused.empty()) refused = folder;
        return std::string();
    };
    // A relative or missing base is refused under the name "$HOME".
    if (!base || base->empty() || base->front() != '/') return refuse("$HOME");
    const std::string top = withSlash(*base);
    const std::string folder = withSlash(top + relative);
    // The result is ignored, because the loop below checks every step.
    if (create) makePath(folder.substr(0, folder.size() - 1), 0700);
    for (const std::string& step : foldersDownTo(folder)) {
        // In read-only mode the check stops at the first missing step, and the path is still
        // returned.
        if (!create && !exists(step)) break;
        // Steps have no trailing slash, while top does, hence the +1. With top
        // "/home/u/.local/share/" (21 characters), "/home/u/.local/share" (20) counts as the
        // user's own folder and "/home/u/.local" as an ancestor.
        const bool mine = step.size() + 1 >= top.size();
        if (!(mine ? IsPrivateUserFolder(step) : isSafeAncestor(step))) return refuse(step);
    }
    return folder;
}

// Temporary folders made for this process alone; removed when it exits.
void removeAtExit(const std::string& folder) {
    // The exit handler is registered once, on the first call. Removal errors are ignored.
    static std::vector<std::string> folders;
    if (folders.empty())
        std::atexit([] {
            for (const std::string& f : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(f, ignored);
            }
        });
    folders.push_back(folder);
}

// A folder only this user can use: owned by us, not a symbolic link, no
// access for group or others.
bool isPrivateDirectory(const std::string& path) {
    struct stat st {};
    // lstat, so a symbolic link is rejected even when it points to a folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Loose permissions are tightened to 0700 instead of refused, and a failed chmod refuses the
    // folder.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

// The private temporary folder: $XDG_RUNTIME_DIR/Kvelo, else
// <temp>/Kvelo-<uid>; a name another user took over is never used, a fresh
// mkdtemp folder is made instead.
std::string privateTempDir(const std::string& tempRoot) {
    std::string candidate;
    const std::string runtime = envOr("XDG_RUNTIME_DIR", "");
    // The runtime folder is used only when no tempRoot is given.
    if (tempRoot.empty() && !runtime.empty() && isDirectory(runtime))
        candidate = withSlash(runtime) + "Kvelo";
    const std::string root = withSlash(tempRoot.empty() ? envOr("TMPDIR", "/tmp") : tempRoot);
    if (candidate.empty()) candidate = root + "Kvelo-" + std::to_string(::getuid());
    ::mkdir(candidate.c_str(), 0700);
    if (isPrivateDirectory(candidate)) return withSlash(candidate);
    // mkdtemp makes a fresh, uniquely named folder, which is deleted when the process exits.
    std::string pattern = root + "Kvelo-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    removeAtExit(pattern);
    return withSlash(pattern);
}

SettingsPaths& lastPaths() {
    static SettingsPaths paths;
    return paths;
}

// Hooks are kept in id order, so they run in the order they were registered.
std::map<int, std::function<void()>>& languageHooks() {
    static std::map<int, std::function<void()>> hooks;
    return hooks;
}

void openFiles(Settings& s) {
    // Without a ConfigDir the user layer gets an empty path.
    const std::string userFile = s.ConfigDir.empty() ? std::string() : s.ConfigDir + "kvel.ini";
    s.SettingsFile =
        std::make_unique<TIniFile>(userFile, std::make_unique<TIniFile>(s.ProgramDir + "kvel.ini"));
    s.LanguageFileName = s.SettingsFile->ReadString("SETUP", "LANGUAGE", "kvelo.rus");
    s.LanguageFile = std::make_unique<TIniFile>(s.ProgramDir + s.LanguageFileName);
    s.DefaultFontSize = s.SettingsFile->ReadInteger("SETUP", "FONTSIZE", 12);
    s.LanguageIndex = LanguageIndexOf(s.LanguageFileName);
}

} // namespace

Settings& AppSettings() {
    static Settings settings;
    return settings;
}

int LanguageIndexOf(std::string_view name) {
    if (name == "kvelo.rus") return 0;
    if (name == "kvelo.uz") return 1;
    return 2;
}

std::optional<std::string> XdgBaseFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // A relative value is ignored and falls back to the home folder.
    if (value && value[0] == '/') return std::string(value);
    std::string home = envOr("HOME", "");
    if (home.empty() || home.front() != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    if (home.empty() || home.front() != '/') return std::nullopt;
    return withSlash(home) + underHome;
}

bool IsPrivateUserFolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & S_IWOTH) != 0) return false;
    if ((st.st_mode & S_IWGRP) == 0) return true;
    // A user private group carries the user's own name.
    const group* owners = ::getgrgid(st.st_gid);
    const passwd* user = ::getpwuid(::getuid());
    // Group write is accepted only when the group's name equals the user's name.
    return owners && user && std::strcmp(owners->gr_name, user->pw_name) == 0;
}

void CreateIniFiles(const SettingsPaths& paths) {
    // Kept so that CreateLangFiles and kvLoadStr can redo this setup with the same paths.
    lastPaths() = paths;
    Settings& s = AppSettings();
    s.ProgramDir = withSlash(paths.programDir.empty() ? executableDir() : paths.programDir);
    s.DataDir = s.ProgramDir + "DATA/";
    const std::optional<std::string> dataHome =
        paths.dataHome.empty() ? XdgBaseFolder("XDG_DATA_HOME", ".local/share") : paths.dataHome;
    const std::optional<std::string> configHome =
        paths.configHome.empty() ? XdgBaseFolder("XDG_CONFIG_HOME", ".config") : paths.configHome;
    const std::string programName = paths.programName.empty() ? "kvelo" : paths.programName;
    // Cleared so that refuse records the first refusal of this run, starting with SystemRoot.
    s.RefusedFolder.clear();
    const bool create = !paths.readOnly;
    s.SystemRoot = privateUserFolder(dataHome, "", create, s.RefusedFolder);
    s.UserDir = privateUserFolder(dataHome, "Kvelo/" + programName, create, s.RefusedFolder);
    s.ConfigDir = privateUserFolder(configHome, "Kvelo", create, s.RefusedFolder);
    s.TempDir = create ? privateTempDir(paths.tempRoot) : std::string();

    openFiles(s);
    s.ApplicationTitle = s.SettingsFile->ReadString("Setup", "Title", "");
    if (s.ApplicationTitle.empty()) s.ApplicationTitle = cp1251::fromUtf8("Сальдовик");

    const std::string hyper = s.SystemRoot + "Kvelo/Hyper.ini";
    struct stat st {};
    // Opened only when a UserDir was accepted and Hyper.ini already exists.
    s.LinkStatsFile = !s.UserDir.empty() && ::stat(hyper.c_str(), &st) == 0
                          ? std::make_unique<TIniFile>(hyper)
                          : nullptr;
    s.TodayText = DateToStr(Today());
    s.LinksAdded = 0;
}

void FreeIniFiles() {
    Settings& s = AppSettings();
    s.LanguageFile.reset();
    s.SettingsFile.reset();
}

void CreateLangFiles() {
    Settings& s = AppSettings();
    // An empty ProgramDir means CreateIniFiles has not run yet.
    if (s.ProgramDir.empty()) {
        CreateIniFiles(lastPaths());
    } else {
        openFiles(s);
    }
    // Copy first: a hook may register or remove hooks.
    const auto hooks = languageHooks();
    for (const auto& [id, hook] : hooks)
        hook();
}

int OnLanguageChanged(std::function<void()> hook) {
    static int nextId = 0;
    // Ids start at 1 and are never reused.
    languageHooks()[++nextId] = std::move(hook);
    return nextId;
}

void RemoveLanguageHook(int id) {
    languageHooks().erase(id);
}

std::string kvLoadStr(std::string_view key) {
    Settings& s = AppSettings();
    if (!s.LanguageFile) CreateIniFiles(lastPaths());
    // A missing key returns the key itself.
    return s.LanguageFile->ReadString("Strings", key, key);
}

std::string SingleInstanceProbe() {
    return probePrefix() + AnsiUpperCase(AppSettings().ApplicationTitle);
}

std::string MainWindowCaption() {
    const Settings& s = AppSettings();
    const std::string title =
        s.SettingsFile ? s.SettingsFile->ReadString("Setup", "Title", "") : "";
    return probePrefix() + AnsiUpperCase(title);
}

void ClearFolder(const std::string& folder) {
    const std::string dir = withSlash(folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string path = dir + entry->d_name;
        struct stat st {};
        // lstat, so a symbolic link is itself removed and its target kept. Folders, "." and ".."
        // included, are skipped.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(d);
}

std::string RefusedFolderMessage() {
    const std::string text = kvLoadStr("errUserFolder");
    // Only the first "%s" is replaced; without one, the folder is appended after a space.
    const size_t at = text.find("%s");
    const std::string folder = cp1251::fromUtf8(AppSettings().RefusedFolder);
    return at == std::string::npos ? text + " " + folder
                                   : text.substr(0, at) + folder + text.substr(at + 2);
}

std::optional<SplashPicture> NextSplashPicture(const std::string& dataDir,
                                               const std::string& configDir) {
    try {
        const std::string name = "Инфо.ini";
        // The user's copy is read over the one in DATA, and writes go only to the user's copy.
        TIniFile info(configDir.empty() ? std::string() : withSlash(configDir) + name,
                      std::make_unique<TIniFile>(withSlash(dataDir) + name));
        const int count = info.ReadInteger("SETUP", "Count", 0);
        if (count <= 0) return std::nullopt;
        int number = info.ReadInteger("SET", "Number", 1);
        // A stored number above Count is brought back to it. With Count 3 and Number 5, picture 3
        // is shown and 1 is stored.
        if (count < number) number = count;
        SplashPicture picture;
        picture.intervalMs = info.ReadInteger("SET", "Interval", 4000);
        picture.path = withSlash(dataDir) + "Resource/Kvelo" + std::to_string(number) + ".bmp";
        struct stat st {};
        if (::stat(picture.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        try {
            info.WriteInteger("SET", "Number", number < count ? number + 1 : 1);
        } catch (const EStreamError&) {
            // No user folder only means the same picture next time.
        }
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kvelo
