// kvelo-rtf run as a program: the editor's conversions between RTF and the
// native format, and "text" over both kinds of body.
#include "PackFixture.h"
#include "RunTool.h"

#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>

using kvelo::testing::TempDir;

namespace {

using kvelo::testing::readFile;
using kvelo::testing::RunResult;
using kvelo::testing::writeFile;

// A link into another document's bookmark, a bookmark of its own, a table.
const std::string kRtf =
    "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
    "{\\*\\bkmkstart bm_A_1}{\\*\\bkmkend bm_A_1}\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 "
    "{\\field{\\*\\fldinst HYPERLINK \"12345\" \\\\l \"bm_A_1\"}{\\fldrslt link}} end\\par "
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row }";

// Each test gets a fresh folder already holding in.rtf. The tool runs with that folder as its
// working directory, so the relative names in the arguments resolve there.
class RtfToolTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { writeFile(dir.File("in.rtf"), kRtf); }

    RunResult run(const std::string& args) {
        const std::string errPath = dir.File("stderr.txt");
        // The display variables are removed from the tool's environment so it runs without a
        // graphical session. KVELO_RTF_EXE is a string-literal macro joined to the literals beside
        // it. Standard error goes to stderr.txt, which runShell reads back.
        const std::string command = "cd '" + dir.Path() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                    KVELO_RTF_EXE "' " + args + " 2>'" + errPath + "'";
        return kvelo::testing::runShell(command, errPath);
    }
};

TEST_F(RtfToolTest, NativeAndBackKeepTextLinksAndBookmarks) {
    const RunResult native = run("native in.rtf -o doc.kvn");
    ASSERT_EQ(native.exitCode, 0) << native.err;
    // The native file starts with "-8 ", the same prefix the document window takes as a RichView
    // body.
    EXPECT_EQ(readFile(dir.File("doc.kvn")).substr(0, 3), "-8 ");

    const RunResult rtf = run("rtf doc.kvn -o back.rtf");
    ASSERT_EQ(rtf.exitCode, 0) << rtf.err;
    const std::string back = readFile(dir.File("back.rtf"));
    // The round trip through the native format must keep both the link to document 12345's
    // bookmark and the document's own bookmark.
    EXPECT_NE(back.find("HYPERLINK \"12345\" \\\\l \"bm_A_1\""), std::string::npos) << back;
    EXPECT_NE(back.find("{\\*\\bkmkstart bm_A_1}"), std::string::npos) << back;

    const RunResult rtfText = run("text in.rtf");
    const RunResult nativeText = run("text doc.kvn");
    ASSERT_EQ(nativeText.exitCode, 0) << nativeText.err;
    // Table cells come out separated by a tab and each row ends in a newline. The native file must
    // give the same text as the RTF it came from.
    EXPECT_EQ(rtfText.out, "Привет link end\none\ttwo\n");
    EXPECT_EQ(nativeText.out, rtfText.out);
}

TEST_F(RtfToolTest, RtfFromRtfAndFromStandardInput) {
    // "-" makes the tool read standard input, which the shell fills from in.rtf.
    const RunResult r = run("rtf - -o out.rtf < in.rtf");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(run("text out.rtf").out, run("text in.rtf").out);
}

// Usage errors end with code 2 and failing input or output with code 1. In every case some error
// text is written and keep.kvn still holds "old", so no failure overwrites an existing output.
TEST_F(RtfToolTest, BadArgumentsAndInputsLeaveOutputsAlone) {
    writeFile(dir.File("keep.kvn"), "old");
    writeFile(dir.File("bad.rtf"), "{\\rtf1 {\\pict\\pngblip 00");
    const struct {
        const char* args;
        int exitCode;
    } cases[] = {
        {"native in.rtf", 2},
        {"native -o keep.kvn", 2},
        {"rtf in.rtf -o keep.kvn extra", 2},
        {"native missing.rtf -o keep.kvn", 1},
        {"native bad.rtf -o keep.kvn", 1},
        {"rtf in.rtf -o no/such/folder/out.rtf", 1},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args;
        EXPECT_EQ(readFile(dir.File("keep.kvn")), "old") << c.args;
    }
    // "text" on a file that does not exist also fails with code 1.
    EXPECT_EQ(run("text missing.kvn").exitCode, 1);
}

} // namespace
