/*
 * Drives the process-wide settings through the fixture. Each test lays out files under a fresh
 * temporary root, calls start() to build the settings from those folders, and reads the result
 * through AppSettings(). A test that starts a second time calls FreeIniFiles first, and the
 * fixture's TearDown does the same at the end. Between them the tests cover the folders chosen and
 * created, the refusal of folders that are not private, the reading of language and title from
 * kvel.ini, the language-change hooks, the rotating splash picture, named pipes read as missing
 * files, where user changes are written, and the one-off temporary folder.
 */
#include "SettingsFixture.h"

#include "../platform/ReturnsWithin.h"

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace kvelo;
using kvelo::testing::SettingsFixture;

namespace {
// stat follows symbolic links and accepts any kind of entry, so this only tells whether something
// reachable exists at the path.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }
} // namespace

// With no ini files at all, the user folder is derived from the data home plus "Kvelo/kvelo/" and
// is created. The language falls back to the first file at index 0 and the font size to 12.
// kvLoadStr returns the key itself when no language file supplies it.
TEST_F(SettingsFixture, FoldersAndDefaultsWithoutAnyIniFile) {
    start();
    const Settings& s = AppSettings();
    EXPECT_EQ(s.ProgramDir, root + "prog/");
    EXPECT_EQ(s.DataDir, root + "prog/DATA/");
    EXPECT_EQ(s.UserDir, root + "home/Kvelo/kvelo/");
    EXPECT_TRUE(exists(s.UserDir));
    EXPECT_EQ(s.LanguageFileName, "kvelo.rus");
    EXPECT_EQ(s.LanguageIndex, 0);
    EXPECT_EQ(s.DefaultFontSize, 12);
    EXPECT_EQ(s.ApplicationTitle, cp("Сальдовик"));
    EXPECT_EQ(s.LinkStatsFile, nullptr);
    EXPECT_EQ(kvLoadStr("noEdit"), "noEdit");
    EXPECT_EQ(s.TodayText.size(), 10u);
}

// A read-only run still computes UserDir and ConfigDir but creates neither folder and no temporary
// folder, so TempDir stays empty and tmp stays untouched.
TEST_F(SettingsFixture, AReadOnlyRunCreatesNoFolderButStillRefusesSharedOnes) {
    start(true);
    const Settings& s = AppSettings();
    EXPECT_EQ(s.UserDir, root + "home/Kvelo/kvelo/");
    EXPECT_EQ(s.ConfigDir, root + "config/Kvelo/");
    EXPECT_EQ(s.TempDir, "");
    EXPECT_EQ(s.RefusedFolder, "");
    EXPECT_FALSE(exists(root + "home"));
    EXPECT_FALSE(exists(root + "config"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "tmp"));
    FreeIniFiles();

    // chmod is needed because mkdir is subject to the umask. A home folder writable by everyone is
    // refused even in a read-only run, which leaves UserDir empty.
    std::filesystem::create_directories(root + "home");
    ::chmod((root + "home").c_str(), 0777);
    start(true);
    EXPECT_EQ(AppSettings().RefusedFolder, root + "home");
    EXPECT_EQ(AppSettings().UserDir, "");
    EXPECT_FALSE(exists(root + "home/Kvelo"));
}

// The usual per-user name is a symbolic link to "/", so the program must pick another folder
// instead of following the link.
TEST_F(SettingsFixture, TempDirIsPrivateAndNeverAFolderOfAnotherOwner) {
    // A world-writable name prepared in advance (as another user could) is
    // made private when it is ours; a symbolic link is never followed.
    ::mkdir((root + "tmp").c_str(), 01777);
    ::symlink("/", (root + "tmp/Kvelo-" + std::to_string(::getuid())).c_str());
    start();
    const std::string temp = AppSettings().TempDir;
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, root + "tmp/Kvelo-" + std::to_string(::getuid()) + "/");
    struct stat st {};
    // The trailing slash is dropped so that lstat examines the entry itself; with the slash a
    // symbolic link would be resolved to its target.
    ASSERT_EQ(::lstat(temp.substr(0, temp.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Title is read from [Setup] while LANGUAGE and FONTSIZE come from [SETUP], which this file keeps
// as two separate sections. The language file is taken from the program folder. Looking up
// "NOEDIT" finds the key noEdit, so key lookup ignores case.
TEST_F(SettingsFixture, LanguageTitleAndFontSizeFromKvelIni) {
    writeCp1251("prog/kvel.ini", "[Setup]\nTitle=Бухгалтер\n[SETUP]\nLANGUAGE=kvelo.uz\nFONTSIZE=14\n");
    writeCp1251("prog/kvelo.uz", "[Strings]\nnoEdit=Tahrirlab bo'lmaydi\n");
    start();
    const Settings& s = AppSettings();
    EXPECT_EQ(s.LanguageIndex, 1);
    EXPECT_EQ(s.DefaultFontSize, 14);
    EXPECT_EQ(kvLoadStr("NOEDIT"), "Tahrirlab bo'lmaydi");
    // Both the probe and the caption append the configured title in upper case after a fixed
    // prefix and a dash.
    EXPECT_EQ(SingleInstanceProbe(), cp("ИПС KVELO - БУХГАЛТЕР"));
    EXPECT_EQ(MainWindowCaption(), cp("ИПС KVELO - БУХГАЛТЕР"));
}

// Without a title the caption keeps the bare prefix and dash. The probe instead falls back to the
// default application title, in upper case.
TEST_F(SettingsFixture, EmptyTitleLeavesTheCaptionEndingInADash) {
    start();
    EXPECT_EQ(MainWindowCaption(), cp("ИПС KVELO - "));
    EXPECT_EQ(SingleInstanceProbe(), cp("ИПС KVELO - САЛЬДОВИК"));
}

// The three lowercase file names map to 0, 1 and 2. A name that matches none of them exactly, such
// as the same name in upper case, also yields 2.
TEST_F(SettingsFixture, LanguageIndexByFileName) {
    EXPECT_EQ(LanguageIndexOf("kvelo.rus"), 0);
    EXPECT_EQ(LanguageIndexOf("kvelo.uz"), 1);
    EXPECT_EQ(LanguageIndexOf("kvelo.eng"), 2);
    EXPECT_EQ(LanguageIndexOf("KVELO.RUS"), 2);
}

// The ini files are written after start(), so only the reload sees them. FONTSIZE that is not a
// number falls back to 12.
TEST_F(SettingsFixture, CreateLangFilesRereadsAndRunsHooks) {
    start();
    writeCp1251("prog/kvel.ini", "[SETUP]\nLANGUAGE=kvelo.eng\nFONTSIZE=not a number\n");
    writeCp1251("prog/kvelo.eng", "[Strings]\nnoFind=Nothing found\n");
    int calls = 0;
    // The hook captures calls by reference, so it is removed before calls goes out of scope. Its
    // id is what RemoveLanguageHook needs.
    const int id = OnLanguageChanged([&] { ++calls; });
    FreeIniFiles();
    CreateLangFiles();
    RemoveLanguageHook(id);
    // After the hook is removed, this second reload must not bump calls again, which is why the
    // count stays at 1.
    CreateLangFiles();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AppSettings().LanguageIndex, 2);
    EXPECT_EQ(AppSettings().DefaultFontSize, 12);
    EXPECT_EQ(kvLoadStr("noFind"), "Nothing found");
}

// The folders are made private (0700) so that they pass the ownership checks. Then the mere
// presence of Hyper.ini is what makes LinkStatsFile non-null.
TEST_F(SettingsFixture, LinkStatsFileOnlyWhenItExists) {
    ::mkdir((root + "home").c_str(), 0700);
    ::mkdir((root + "home/Kvelo").c_str(), 0700);
    writeCp1251("home/Kvelo/Hyper.ini", "[01.01.2026]\n");
    start();
    ASSERT_NE(AppSettings().LinkStatsFile, nullptr);
}

// ClearFolder removes plain files, including names starting with a dot, but leaves subfolders and
// their contents. On a folder that does not exist it does nothing.
TEST_F(SettingsFixture, ClearFolderDeletesFilesButNotSubfolders) {
    start();
    const std::string temp = AppSettings().TempDir;
    std::ofstream(temp + "old.rtf") << "x";
    std::ofstream(temp + ".hidden") << "x";
    ::mkdir((temp + "sub").c_str(), 0700);
    std::ofstream(temp + "sub/keep") << "x";
    ClearFolder(temp);
    EXPECT_FALSE(exists(temp + "old.rtf"));
    EXPECT_FALSE(exists(temp + ".hidden"));
    EXPECT_TRUE(exists(temp + "sub/keep"));
    ClearFolder(root + "no-such-folder"); // nothing happens
}

// The rotating splash picture: (Count, Number, picture present) -> (shown, stored Number).
TEST_F(SettingsFixture, RotatingSplashPicture) {
    // With count 3, number 1 shows picture 1 and stores 2, while number 3 shows 3 and wraps the
    // stored value to 1. An absent picture or count 0 shows nothing.
    struct Case { int count; int number; bool present; int shown; int stored; } cases[] = {
        {3, 1, true, 1, 2},
        {3, 3, true, 3, 1},
        {3, 7, true, 3, 1},  // Number above Count shows picture Count and stores 1
        {3, 2, false, 0, 2}, // a missing picture leaves Number unchanged
        {0, 1, true, 0, 1},  // no rotation
    };
    start();
    const std::string data = AppSettings().DataDir;
    ::mkdir((data + "Resource").c_str(), 0755);
    // Each round rewrites the DATA ini, resets the three pictures and finally deletes the user's
    // copy, so no case sees state left by the previous one.
    for (const auto& c : cases) {
        writeCp1251("prog/DATA/Инфо.ini", "[SETUP]\nCount=" + std::to_string(c.count) +
                                             "\n[SET]\nNumber=" + std::to_string(c.number) +
                                             "\nInterval=2500\n");
        for (int n = 1; n <= 3; ++n) std::remove((data + "Resource/Kvelo" + std::to_string(n) + ".bmp").c_str());
        if (c.present)
            for (int n = 1; n <= 3; ++n) std::ofstream(data + "Resource/Kvelo" + std::to_string(n) + ".bmp") << "BM";
        const auto picture = NextSplashPicture(data, AppSettings().ConfigDir);
        if (c.shown == 0) {
            EXPECT_FALSE(picture) << c.count << "/" << c.number;
        } else {
            ASSERT_TRUE(picture) << c.count << "/" << c.number;
            EXPECT_EQ(picture->path, data + "Resource/Kvelo" + std::to_string(c.shown) + ".bmp");
            EXPECT_EQ(picture->intervalMs, 2500);
        }
        // The number advances in the user's copy; DATA keeps its own.
        EXPECT_EQ(TIniFile(AppSettings().ConfigDir + "Инфо.ini").ReadInteger("SET", "Number", c.number),
                  c.stored)
            << c.count << "/" << c.number;
        // The DATA copy keeps the number it was given; only the user's copy in ConfigDir advances.
        EXPECT_EQ(TIniFile(data + "Инфо.ini").ReadInteger("SET", "Number", -1), c.number);
        std::remove((AppSettings().ConfigDir + "Инфо.ini").c_str());
    }
}

// Settings, language and data files that are named pipes read as missing
// files: the program starts with its defaults instead of waiting for a writer.
TEST_F(SettingsFixture, NamedPipesInPlaceOfIniFilesReadAsMissing) {
    writeCp1251("prog/kvel.ini", "[SETUP]\nLANGUAGE=kvelo.eng\n");
    for (const char* name : {"prog/kvelo.eng", "prog/DATA/Инфо.ini"})
        ASSERT_EQ(::mkfifo((root + name).c_str(), 0600), 0) << name;
    // A blocking open of a FIFO would hang the start. ReturnsWithin turns such a hang into a
    // failure, within the limit passed, instead of a stuck test run.
    EXPECT_TRUE(kvelo::testing::ReturnsWithin(
        [&] {
            start();
            EXPECT_EQ(kvLoadStr("noEdit"), "noEdit");
            EXPECT_FALSE(NextSplashPicture(AppSettings().DataDir, AppSettings().ConfigDir));
        },
        5));
    // This time kvel.ini itself is the pipe. Its LANGUAGE setting must then be ignored, so the
    // default language file is chosen.
    std::remove((root + "prog/kvel.ini").c_str());
    ASSERT_EQ(::mkfifo((root + "prog/kvel.ini").c_str(), 0600), 0);
    EXPECT_TRUE(kvelo::testing::ReturnsWithin(
        [&] {
            start();
            EXPECT_EQ(AppSettings().LanguageFileName, "kvelo.rus");
        },
        5));
}

// The user's changes go to the XDG config folder; the program's kvel.ini
// stays as installed and still supplies everything the user did not change.
TEST_F(SettingsFixture, SettingsAreWrittenUnderTheXdgConfigFolderOnly) {
    // The program file sets a title, a font size and a [LangBases] entry that the user never
    // overrides.
    const std::string program = "[Setup]\nTitle=Demo\n[SETUP]\nFONTSIZE=12\n[LangBases]\nA=.kvl\n";
    writeCp1251("prog/kvel.ini", program);
    start();
    const std::string userFile = root + "config/Kvelo/kvel.ini";
    EXPECT_EQ(AppSettings().ConfigDir, root + "config/Kvelo/");
    // Writes through SettingsFile land in config/Kvelo/kvel.ini. Reading merges that file over the
    // program's own, so the override wins and [LangBases] still comes from the program file.
    AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", "kvelo.eng");
    AppSettings().SettingsFile->WriteInteger("SETUP", "FONTSIZE", 16);
    FreeIniFiles();
    CreateLangFiles();
    const Settings& s = AppSettings();
    EXPECT_EQ(s.LanguageFileName, "kvelo.eng");
    EXPECT_EQ(s.DefaultFontSize, 16);
    EXPECT_EQ(MainWindowCaption(), cp("ИПС KVELO - DEMO"));
    EXPECT_EQ(s.SettingsFile->ReadString("LangBases", "A", ""), ".kvl");
    // The program's kvel.ini must stay byte for byte as written.
    const auto bytes = ReadWholeFile(root + "prog/kvel.ini");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), program);
    // The user file holds only the two keys written, in the order they were written.
    EXPECT_EQ(TIniFile(userFile).ReadSection("SETUP"),
              (std::vector<std::string>{"LANGUAGE", "FONTSIZE"}));
}

// A user folder that someone else owns or may write to is refused, not used;
// nothing replaces it. Each case spoils one folder before the start.
TEST_F(SettingsFixture, UserFoldersThatAreNotPrivateAreRefused) {
    struct Case {
        const char* folder; // below the root
        mode_t mode;
        uid_t owner; // 0: ours
        bool dataSide;
    } cases[] = {
        {"home", 0777, 0, true},
        {"home", 0700, 4242, true},
        {"home/Kvelo", 0757, 0, true},
        {"config", 0777, 0, false},
        {"config/Kvelo", 0700, 4242, false},
    };
    for (const Case& c : cases) {
        // Both trees are removed each round so that only this case's folder is spoiled.
        std::system(("rm -rf '" + root + "home' '" + root + "config'").c_str());
        const std::string folder = root + c.folder;
        std::filesystem::create_directories(folder);
        if (c.dataSide) {
            std::filesystem::create_directories(root + "home/Kvelo");
            // Hyper.ini is present on the data side, so a null LinkStatsFile below shows refusal
            // rather than absence.
            writeCp1251("home/Kvelo/Hyper.ini", "[01.01.2026]\n");
        }
        ::chmod(folder.c_str(), c.mode);
        // Cases with another owner run only as root with a successful chown; otherwise they are
        // skipped before start() is called.
        if (c.owner != 0 && (::getuid() != 0 || ::chown(folder.c_str(), c.owner, c.owner) != 0))
            continue; // only root can hand a folder to another user
        start();
        const Settings& s = AppSettings();
        EXPECT_EQ(s.RefusedFolder, folder) << c.folder;
        // Refusing a data-side folder clears UserDir and LinkStatsFile but leaves ConfigDir.
        // Refusing a config-side folder clears ConfigDir, and writes to SettingsFile throw
        // EStreamError.
        if (c.dataSide) {
            EXPECT_EQ(s.UserDir, "") << c.folder;
            EXPECT_EQ(s.LinkStatsFile, nullptr) << c.folder;
            EXPECT_EQ(s.ConfigDir, root + "config/Kvelo/") << c.folder;
        } else {
            EXPECT_EQ(s.ConfigDir, "") << c.folder;
            EXPECT_EQ(s.UserDir, root + "home/Kvelo/kvelo/") << c.folder;
            EXPECT_THROW(s.SettingsFile->WriteString("SETUP", "FONTSIZE", "9"), EStreamError);
        }
        // The message names the refused folder in code page 1251.
        EXPECT_NE(RefusedFolderMessage().find(cp1251::fromUtf8(folder)), std::string::npos);
        FreeIniFiles();
    }
}

// Without HOME the folders come from the password database, never from a
// shared place such as /tmp; a relative XDG variable is not a folder.
TEST(SettingsFolders, XdgBaseFolderWithoutHome) {
    // HOME is restored right after the call, before any ASSERT, so an early return cannot leave
    // the process without HOME.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("HOME");
    ::setenv("KVELO_TEST_XDG", "relative/path", 1);
    const std::optional<std::string> folder = XdgBaseFolder("KVELO_TEST_XDG", ".local/share");
    ::setenv("HOME", savedHome.c_str(), 1);
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(folder);
    // A relative variable is ignored and the fallback suffix is joined to the password database's
    // home folder. An absolute value is returned as it stands.
    EXPECT_EQ(*folder, std::string(entry->pw_dir) + "/.local/share");
    ::setenv("KVELO_TEST_XDG", "/srv/data", 1);
    EXPECT_EQ(XdgBaseFolder("KVELO_TEST_XDG", ".local/share"), "/srv/data");
    ::unsetenv("KVELO_TEST_XDG");
}

// When the usual temporary folder name is taken, the program makes one of
// its own for this run and removes it when the process exits.
TEST_F(SettingsFixture, AOneOffTemporaryFolderIsRemovedAtExit) {
    ::mkdir((root + "tmp").c_str(), 01777);
    ::symlink("/", (root + "tmp/Kvelo-" + std::to_string(::getuid())).c_str());
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child runs the whole start so that its exit handlers remove the one-off folder. It
    // reports the folder's path through the pipe, and its exit status tells whether its file still
    // existed before exit.
    const pid_t child = ::fork();
    if (child == 0) {
        start();
        std::ofstream(AppSettings().TempDir + "left.rtf") << "x";
        const std::string temp = AppSettings().TempDir;
        (void)!::write(pipeEnds[1], temp.data(), temp.size());
        // std::exit runs the exit handlers, which _exit would skip.
        std::exit(exists(temp + "left.rtf") ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(n, 0);
    const std::string temp(buffer, static_cast<size_t>(n));
    // rfind with position 0 tests for a prefix: the folder must sit under the temporary root with
    // the per-user name as its start.
    EXPECT_EQ(temp.rfind(root + "tmp/Kvelo-", 0), 0u) << temp;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // After the child has exited, the folder it used must be gone.
    EXPECT_FALSE(exists(temp));
}
