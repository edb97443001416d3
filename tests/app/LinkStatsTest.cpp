// The statistics of links made: added per day and title to "Hyper.ini" after
// a save, only while that file exists, written without losing what another
// copy counted meanwhile.
#include "app/LinkStats.h"

#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kvelo {
namespace {

class LinkStatsTest : public ::testing::Test {
protected:
    std::string path;

    void SetUp() override {
        char pattern[] = "/tmp/kvelo-stats-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/Hyper.ini";
        Settings& s = AppSettings();
        s.TodayText = "12.12.2026";
        s.LinksAdded = 0;
    }
    void TearDown() override {
        AppSettings().LinkStatsFile.reset();
        AppSettings().LinksAdded = 0;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // The file exists at start: the program keeps it open.
    void startWith(const std::string& cp1251Text) {
        write(cp1251Text);
        AppSettings().LinkStatsFile = std::make_unique<TIniFile>(path);
    }
    void write(const std::string& text) { WriteFileAtomic(path, text.data(), text.size()); }
    int stored(const std::string& key) const {
        return TIniFile(path).ReadInteger("12.12.2026", key, -1);
    }
    bool exists() const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

private:
    std::string folder;
};

TEST_F(LinkStatsTest, TheLinksOfASaveAreAddedToTheTitleOfTheDayAndCountingStartsAgain) {
    const std::string title = cp1251::fromUtf8("Договор");
    startWith("[12.12.2026]\r\n" + title + "=2\r\n[11.12.2026]\r\n" + title + "=9\r\n");
    AppSettings().LinksAdded = 3;
    RecordLinksAfterSave(title);
    EXPECT_EQ(stored(title), 5);
    EXPECT_EQ(TIniFile(path).ReadInteger("11.12.2026", title, 0), 9);
    EXPECT_EQ(AppSettings().LinksAdded, 0);
    RecordLinksAfterSave(title); // nothing new since
    EXPECT_EQ(stored(title), 5);
}

TEST_F(LinkStatsTest, CountsWrittenMeanwhileByAnotherCopyAreKept) {
    startWith("[12.12.2026]\r\n");
    write("[12.12.2026]\r\nA=4\r\n");
    AppSettings().LinksAdded = 1;
    RecordLinksAfterSave("A");
    EXPECT_EQ(stored("A"), 5);
}

TEST_F(LinkStatsTest, TheKeyIsTheFirstHundredCharactersOfTheTitle) {
    startWith("");
    AppSettings().LinksAdded = 2;
    RecordLinksAfterSave(std::string(100, 'a') + std::string(50, 'b'));
    EXPECT_EQ(stored(std::string(100, 'a')), 2);
}

TEST_F(LinkStatsTest, WithoutTheFileNothingIsWritten) {
    AppSettings().LinksAdded = 2;
    RecordLinksAfterSave("A"); // no file at start
    EXPECT_FALSE(exists());
    startWith("");
    ::unlink(path.c_str()); // removed while the program runs
    RecordLinksAfterSave("A");
    EXPECT_FALSE(exists());
    EXPECT_EQ(AppSettings().LinksAdded, 2) << "kept for a save when the file is back";
}

} // namespace
} // namespace kvelo
