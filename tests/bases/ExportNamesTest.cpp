// Names of exported files: safe on every common file system, unique per folder.
#include "bases/ExportNames.h"

#include <gtest/gtest.h>

namespace kvelo {
namespace {

struct NameCase {
    std::string title;
    std::string stem;
};

class SafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, AreMadeFromTitles) {
    EXPECT_EQ(SafeNameStem(GetParam().title), GetParam().stem);
}

using namespace std::string_literals;

// Separators and forbidden or control characters become '_', leading dots and spaces and trailing
// spaces and dots are removed, an empty result becomes "_", and reserved device names such as con
// or Lpt1 get a leading '_', while COM10 and console stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Titles, SafeNames,
    ::testing::Values(NameCase{"Закон о налогах", "Закон о налогах"}, NameCase{"a/b\\c", "a_b_c"},
                      NameCase{"../../etc/passwd", "_.._etc_passwd"}, NameCase{"..", "_"},
                      NameCase{".hidden", "hidden"}, NameCase{" . name. ", "name"},
                      NameCase{"", "_"}, NameCase{"a\0b\n\t\x7f"s, "a_b___"},
                      NameCase{"q?:*\"<>|", "q_______"},
                      NameCase{"\xC2\x98x", "_x"},      // a C1 control character
                      NameCase{"\xFF\xC3(ok", "__(ok"}, // malformed UTF-8
                      NameCase{"con", "_con"}, NameCase{"Lpt1.txt", "_Lpt1.txt"},
                      NameCase{"COM10", "COM10"}, NameCase{"console", "console"}));

TEST(SafeNames, AreCutOnACharacterBoundary) {
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += "Ж"; // two bytes each
    const std::string stem = SafeNameStem(title);
    EXPECT_LT(stem.size(), MaxNameStemBytes);
    EXPECT_EQ(stem.size() % 2, 0u);
    EXPECT_EQ(stem, title.substr(0, stem.size()));
}

TEST(SafeNames, DoNotEndInADotAfterCutting) {
    // The cut falls after the dot, and the trailing dot is then dropped, leaving only the 'a' run.
    const std::string title = std::string(MaxNameStemBytes - 2, 'a') + ".bbbb";
    const std::string stem = SafeNameStem(title);
    EXPECT_EQ(stem, std::string(MaxNameStemBytes - 2, 'a'));
}

TEST(FolderNames, NumberDuplicatesWhateverTheirCase) {
    FolderNames names;
    EXPECT_EQ(names.Claim("Закон", ".rtf"), "Закон.rtf");
    // Names compare without regard to case, so ЗАКОН clashes with Закон and gets (2).
    EXPECT_EQ(names.Claim("ЗАКОН", ".rtf"), "ЗАКОН (2).rtf");
    EXPECT_EQ(names.Claim("закон", ".rtf"), "закон (3).rtf");
    EXPECT_EQ(names.Claim("Закон (2)", ".rtf"), "Закон (2) (2).rtf");
    // With no extension the full name differs from "Закон.rtf", so it is not numbered.
    EXPECT_EQ(names.Claim("Закон", ""), "Закон");
    EXPECT_EQ(names.Claim("a/b", ".png"), "a_b.png");
    // "a\\b" is cleaned to a_b, which clashes with the earlier a_b.png.
    EXPECT_EQ(names.Claim("a\\b", ".png"), "a_b (2).png");
}

} // namespace
} // namespace kvelo
