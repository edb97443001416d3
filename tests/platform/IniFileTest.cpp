/*
 * Tests TIniFile, which reads and rewrites settings files. Section and key names compare without
 * case, Cyrillic in code page 1251 included, and a missing file, section, key or unreadable number
 * yields the caller's default. Writes and deletions rewrite the file on disk at once and leave
 * comments, blank lines, line endings and other sections as they were. A second TIniFile handed to
 * the constructor acts as a layer of defaults beneath the user's file. Each test owns a temporary
 * file named after the test; the fixture writes raw bytes to it, reads them back unchanged and
 * removes it in TearDown.
 */
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace kvelo;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // CTest runs each test as its own process, in parallel: one file per test.
    std::string path = ::testing::TempDir() + "kvelo_ini_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Writes the bytes exactly as given, with no encoding conversion, so a test chooses the
    // encoding itself: UTF-8 literals or cp1251::fromUtf8 results.
    void write(const std::string& text) { WriteFileAtomic(path, text.data(), text.size()); }
    std::string read() {
        // Returns the raw bytes, so comparisons also check line endings and the order of lines.
        const auto bytes = ReadWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // Removes only the fixture's own file; tests that create a ".program" defaults file remove it
    // themselves.
    void TearDown() override { std::remove(path.c_str()); }
};

} // namespace

TEST_F(IniFileTest, NamesCompareWithoutCaseIncludingCyrillic) {
    // UTF-8 text with CRLF endings; the spaces around "Бухгалтерия" must be trimmed from the
    // value, and "SETUP"/"title" must match "[Setup]"/"Title" regardless of case.
    write("[Setup]\r\nTitle = Бухгалтерия \r\n[LangBases]\r\nЗаконы=.kvl\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SETUP", "title", "x"), "Бухгалтерия");
    // Upper-cases the Cyrillic key in code page 1251, so it differs from the file's "Законы" only
    // in letter case.
    const std::string upperKey = AnsiUpperCase(cp1251::fromUtf8("Законы"));
    write(cp1251::fromUtf8("[LangBases]\nЗаконы=.kvl\n"));
    // The object keeps what it parsed earlier; Reload makes it parse the file rewritten just
    // above, which now uses code page 1251 and LF endings.
    ini.Reload();
    EXPECT_EQ(ini.ReadString("langbases", upperKey, ""), ".kvl");
}

TEST_F(IniFileTest, DefaultsForMissingFileSectionKeyAndBadNumbers) {
    // The ".absent" file is never created, so every read on it must return its default.
    TIniFile missing(path + ".absent");
    EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");
    EXPECT_EQ(missing.ReadInteger("a", "b", 12), 12);
    EXPECT_TRUE(missing.ReadSection("a").empty());
    // "abc" is not a number and 99999999999 does not fit an int, so both give the default; "0x1F"
    // is read as hex (31), and the quotes around "a b" are dropped.
    write("[SETUP]\nFONTSIZE=abc\nCount=7\nHex=0x1F\nBig=99999999999\nQuoted=\"a b\"\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("SETUP", "FONTSIZE", 12), 12);
    EXPECT_EQ(ini.ReadInteger("SETUP", "Count", 0), 7);
    EXPECT_EQ(ini.ReadInteger("SETUP", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("SETUP", "Big", 5), 5);
    EXPECT_EQ(ini.ReadString("SETUP", "Quoted", ""), "a b");
}

TEST_F(IniFileTest, SectionKeysInFileOrderEachOnce) {
    // The comment line is skipped, and "rusский" mixes Latin and Cyrillic letters, so it is a
    // different key from "Русский". "[languages]" repeats "[LANGUAGES]" under another case, so
    // More belongs to the same section.
    write("[LANGUAGES]\nРусский=kvelo.rus\n; comment\nO'zbek=kvelo.uz\nrusский=dup\nEnglish=kvelo.eng\n"
          "[Other]\nx=1\n[languages]\nMore=more\n");
    TIniFile ini(path);
    const auto keys = ini.ReadSection("Languages");
    // Five keys: the four of the first header (the comment is not counted and the apostrophe in
    // O'zbek is kept) plus More from the repeated header.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], "Русский");
    EXPECT_EQ(keys[1], "O'zbek");
    EXPECT_EQ(keys[4], "More");
    // The repeated header counts once, so only LANGUAGES and Other are listed.
    EXPECT_EQ(ini.ReadSections().size(), 2u);
}

TEST_F(IniFileTest, WriteBackKeepsTheRestOfTheFile) {
    write("; settings\r\n[SETUP]\r\nLANGUAGE=kvelo.rus\r\n\r\n[LangBases]\r\nA=.kvl\r\n");
    TIniFile ini(path);
    // Lower-case names find the existing LANGUAGE line, whose value is replaced while the key
    // keeps its spelling in the file.
    ini.WriteString("setup", "language", "kvelo.eng");
    // A new key is placed after the section's last key and before its blank line, with the file's
    // CRLF ending.
    ini.WriteInteger("SETUP", "FONTSIZE", 14);
    // "SET" is a different section from "SETUP", not a prefix match, so it is added at the end
    // after a blank line.
    ini.WriteString("SET", "Number", "2");
    EXPECT_EQ(read(), "; settings\r\n[SETUP]\r\nLANGUAGE=kvelo.eng\r\nFONTSIZE=14\r\n\r\n"
                      "[LangBases]\r\nA=.kvl\r\n\r\n[SET]\r\nNumber=2\r\n");
    // A fresh object reading from disk shows that the writes above were stored without any
    // explicit save call.
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("SETUP", "FONTSIZE", 0), 14);
    again.DeleteKey("SETUP", "FONTSIZE");
    again.EraseSection("LangBases");
    // Each check uses a new TIniFile, so DeleteKey and EraseSection are verified on the file
    // rather than in memory.
    EXPECT_FALSE(TIniFile(path).ValueExists("SETUP", "FONTSIZE"));
    EXPECT_FALSE(TIniFile(path).SectionExists("LangBases"));
}

TEST_F(IniFileTest, WriteToAnUnwritablePlaceThrows) {
    // Constructing over a missing folder does not throw, because reading a missing file gives
    // empty results; only the write has to fail.
    TIniFile ini("/nonexistent-folder/kvel.ini");
    EXPECT_THROW(ini.WriteString("a", "b", "c"), EStreamError);
}

// Lookups in a file that repeats sections and keys: the first line of a key
// wins across every header of its section, names compare without case
// (Cyrillic too), and keys before the first header belong to no section.
TEST_F(IniFileTest, LookupsAcrossRepeatedSectionsAndKeys) {
    write(cp1251::fromUtf8("stray=0\n[Языки]\nРусский=1\n[Other]\nx=1\n[ЯЗЫКИ]\nрусский=2\n"
                           "English=3\n[языки]\nENGLISH=4\nUzbek=5\n"));
    TIniFile ini(path);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"языки", "РУССКИЙ", "1"}, {"Языки", "english", "3"}, {"ЯЗЫКИ", "uzbek", "5"},
        {"other", "X", "1"},       {"", "stray", "-"},        {"Языки", "x", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(cp1251::fromUtf8(c.section), cp1251::fromUtf8(c.key), "-"),
                  c.value)
            << c.section << "/" << c.key;
    // Each key appears once with its first value and its first spelling, in order of first
    // appearance: English=3 comes from the second header, and ENGLISH=4 is ignored.
    const auto values = ini.ReadSectionValues(cp1251::fromUtf8("языки"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], std::make_pair(cp1251::fromUtf8("Русский"), std::string("1")));
    EXPECT_EQ(values[1], std::make_pair(std::string("English"), std::string("3")));
    EXPECT_EQ(values[2], std::make_pair(std::string("Uzbek"), std::string("5")));
    // A new key joins the first header of its section; a changed one keeps its place.
    ini.WriteString(cp1251::fromUtf8("ЯЗЫКИ"), "German", "6");
    // "uzbek" matches Uzbek=5 under the third header, so that line changes in place to Uzbek=7,
    // while German is added under the first header.
    ini.WriteString(cp1251::fromUtf8("языки"), "uzbek", "7");
    EXPECT_EQ(read(), cp1251::fromUtf8("stray=0\n[Языки]\nРусский=1\nGerman=6\n[Other]\nx=1\n"
                                       "[ЯЗЫКИ]\nрусский=2\nEnglish=3\n[языки]\nENGLISH=4\n"
                                       "Uzbek=7\n"));
    EXPECT_EQ(ini.ReadString(cp1251::fromUtf8("Языки"), "GERMAN", ""), "6");
    // All three headers of the section go together with their lines; the stray key and [Other]
    // stay.
    ini.EraseSection(cp1251::fromUtf8("языки"));
    EXPECT_EQ(read(), "stray=0\n[Other]\nx=1\n");
    EXPECT_FALSE(ini.ValueExists(cp1251::fromUtf8("Языки"), "English"));
}

// Language files hold tens of thousands of keys in one section and
// thousands of sections; a section split over two headers keeps the first
// line of each key and adds the new ones after the first header's keys.
TEST_F(IniFileTest, EveryKeyOfHugeAndManySectionsIsFound) {
    // [Big] receives 40,000 keys, 3,000 one-key sections follow, and then [BIG] repeats every
    // seventh key with "later" and adds Last.
    const int keys = 40000, sections = 3000;
    std::string text = "[Big]\n";
    for (int i = 0; i < keys; ++i)
        text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    for (int i = 0; i < sections; ++i)
        text += "[S" + std::to_string(i) + "]\nx=" + std::to_string(i) + "\n";
    text += "[BIG]\n";
    for (int i = 0; i < keys; i += 7)
        text += "KEY" + std::to_string(i) + "=later\n";
    text += "Last=l\n";
    write(text);
    TIniFile ini(path);
    // Every thirteenth key is checked, which includes Key0, also repeated under [BIG]; its first
    // value "v0" must still win.
    for (int i = 0; i < keys; i += 13)
        ASSERT_EQ(ini.ReadString("big", "key" + std::to_string(i), "-"), "v" + std::to_string(i))
            << i;
    EXPECT_EQ(ini.ReadString("Big", "Key" + std::to_string(keys), "-"), "-");
    EXPECT_EQ(ini.ReadString("Big", "LAST", "-"), "l");
    const auto names = ini.ReadSection("Big");
    // 40,000 original keys plus Last; the repeated KEY lines are counted only once.
    ASSERT_EQ(names.size(), static_cast<size_t>(keys + 1));
    EXPECT_EQ(names[keys - 1], "Key" + std::to_string(keys - 1));
    EXPECT_EQ(names[keys], "Last");
    for (int i = 0; i < sections; i += 11)
        ASSERT_EQ(ini.ReadInteger("s" + std::to_string(i), "X", -1), i) << i;
    // S0 to S2999 plus Big, because [BIG] is the same section.
    EXPECT_EQ(ini.ReadSections().size(), static_cast<size_t>(sections + 1));
    ini.WriteString("big", "New", "n");
    // New joins the first header's keys, so it takes index 40,000 directly after Key39999 and
    // pushes Last to 40,001.
    EXPECT_EQ(TIniFile(path).ReadSection("BIG")[keys], "New");
}

// A file over defaults of 100,000 keys in one section: the listing holds the
// file's keys, then every default key the file lacks, each once.
TEST_F(IniFileTest, HugeDefaultsListBehindTheFilesOwnKeys) {
    // 100,000 defaults, enough that merging the listing with the user's keys must not compare
    // every pair of keys.
    const int keys = 100000;
    const std::string programPath = path + ".program";
    std::string program = "[Strings]\n";
    for (int i = 0; i < keys; ++i)
        program += "m" + std::to_string(i) + "=d" + std::to_string(i) + "\n";
    WriteFileAtomic(programPath, program.data(), program.size());
    // M5 matches the default m5 regardless of case and hides it, and extra exists only in the
    // user's file.
    write("[strings]\nM5=mine\nextra=x\n");
    // The defaults layer is handed over and owned through a unique_ptr.
    TIniFile ini(path, std::make_unique<TIniFile>(programPath));
    const auto values = ini.ReadSectionValues("STRINGS");
    // Two user keys plus the 99,999 defaults that the user's file lacks.
    ASSERT_EQ(values.size(), static_cast<size_t>(keys + 1));
    EXPECT_EQ(values[0], std::make_pair(std::string("M5"), std::string("mine")));
    EXPECT_EQ(values[1], std::make_pair(std::string("extra"), std::string("x")));
    EXPECT_EQ(values[2], std::make_pair(std::string("m0"), std::string("d0")));
    // Defaults follow in their own file order with m5 skipped: m0 to m4 fill indices 2 to 6, so
    // index 7 holds m6.
    EXPECT_EQ(values[7], std::make_pair(std::string("m6"), std::string("d6")));
    EXPECT_EQ(ini.ReadString("Strings", "m99999", ""), "d99999");
    std::remove(programPath.c_str());
}

// The user's settings over the program's: reads fall through to the
// defaults, writes and deletions touch only the user's file.
TEST_F(IniFileTest, ReadsFallThroughToTheDefaultsAndWritesStayOnTop) {
    const std::string programPath = path + ".program";
    const std::string program = "[SETUP]\nLANGUAGE=kvelo.rus\nFONTSIZE=12\n[LangBases]\nA=.kvl\n";
    WriteFileAtomic(programPath, program.data(), program.size());
    write("[setup]\nfontsize=16\n[Mine]\nk=v\n");
    TIniFile ini(path, std::make_unique<TIniFile>(programPath));
    EXPECT_EQ(ini.ReadInteger("SETUP", "FONTSIZE", 0), 16);
    EXPECT_EQ(ini.ReadString("SETUP", "LANGUAGE", ""), "kvelo.rus");
    EXPECT_EQ(ini.ReadString("LangBases", "A", ""), ".kvl");
    // The user's spelling "fontsize" comes first, then LANGUAGE from the defaults.
    EXPECT_EQ(ini.ReadSection("SETUP"), (std::vector<std::string>{"fontsize", "LANGUAGE"}));
    // The user's sections come first, in file order and spelling, then default sections the user's
    // file lacks; "SETUP" is not repeated.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"setup", "Mine", "LangBases"}));
    EXPECT_TRUE(ini.SectionExists("langbases"));
    EXPECT_TRUE(ini.ValueExists("setup", "language"));

    // The write goes to the user's file even though LANGUAGE so far existed only in the defaults.
    ini.WriteString("SETUP", "LANGUAGE", "kvelo.eng");
    EXPECT_EQ(ini.ReadString("SETUP", "LANGUAGE", ""), "kvelo.eng");
    ini.DeleteKey("SETUP", "FONTSIZE");
    EXPECT_EQ(ini.ReadInteger("SETUP", "FONTSIZE", 0), 12); // the default shows through
    // The user's file holds only its own lines: the deleted fontsize is gone, and LANGUAGE was
    // added to its [setup].
    EXPECT_EQ(read(), "[setup]\nLANGUAGE=kvelo.eng\n[Mine]\nk=v\n");
    const auto programBytes = ReadWholeFile(programPath);
    // The defaults file must be byte-for-byte unchanged.
    EXPECT_EQ(std::string(programBytes.begin(), programBytes.end()), program);
    std::remove(programPath.c_str());
}
