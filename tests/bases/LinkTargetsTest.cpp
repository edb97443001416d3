// Document links of RTF bodies renumbered byte by byte.
#include "bases/LinkTargets.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kvelo {
namespace {

// Only these two identifiers are renumbered, and the new value has the same eight digits, so each
// changed body keeps its length. Any other identifier, such as 77 or 123, has no entry.
const std::map<int32_t, int32_t> renumbering = {{10000000, 10000005}, {10000001, 10000006}};

// The lookup passed to RenumberDocumentLinks. It returns the mapped identifier, or nullopt when
// the map has no entry, and the cases expect such a link's bytes to stay untouched.
std::optional<int32_t> newIdOf(int32_t id) {
    const auto it = renumbering.find(id);
    return it == renumbering.end() ? std::nullopt : std::optional<int32_t>(it->second);
}

// One row of the parameterized suite. The name generator at the end of the instantiation turns
// `name` into the test's suffix, so each name must be a valid and unique gtest identifier.
struct LinkCase {
    const char* name;
    std::string body;
    std::string expected; // empty: the body stays as it is
};

class RenumberedLinks : public ::testing::TestWithParam<LinkCase> {};

// Every body holds at most one link that can be renumbered, so the count must be 1 exactly when an
// expected body is given and 0 when the body must come back unchanged.
TEST_P(RenumberedLinks, ChangeOnlyTheIdentifierBytes) {
    const LinkCase& c = GetParam();
    size_t count = 0;
    const std::string out = RenumberDocumentLinks(c.body, newIdOf, &count);
    // An empty `expected` means the input itself, so those cases check byte for byte that nothing
    // was rewritten, including blanks, escapes and an unclosed quote.
    const std::string& expected = c.expected.empty() ? c.body : c.expected;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(count, c.expected.empty() ? 0u : 1u);
}

// The changed cases show that the quote style, a bookmark or "#" suffix, a lower-case field type,
// instructions split into groups and a missing closing quote all still count as a link. The
// unchanged cases show what does not count: a bookmark-only link, an identifier without an entry,
// a file name, a leading blank, a value that is too long or above int32, another field type, a
// digit written as an escape, an escaped backslash and text inside the binary data that \bin
// declares.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RenumberedLinks,
    ::testing::Values(
        // The form our writer produces, with and without a bookmark.
        LinkCase{"Plain", R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000000" }{\fldrslt a}}})",
                 R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000005" }{\fldrslt a}}})"},
        LinkCase{"Bookmark",
                 R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000001" \\l "bm_A_b"}{\fldrslt a}}})",
                 R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000006" \\l "bm_A_b"}{\fldrslt a}}})"},
        LinkCase{"HashInsideQuotes", R"({\field{\*\fldinst HYPERLINK "10000000#x y"}{\fldrslt a}})",
                 R"({\field{\*\fldinst HYPERLINK "10000005#x y"}{\fldrslt a}})"},
        LinkCase{"LowerCaseType", R"({\field{\*\fldinst  hyperlink "10000000"}{\fldrslt a}})",
                 R"({\field{\*\fldinst  hyperlink "10000005"}{\fldrslt a}})"},
        // Word splits the instruction into groups and adds an ignorable data field.
        LinkCase{"WordGroups",
                 "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 HYPERLINK \"10000000\" }"
                 "{{\\*\\datafield 00d0c9\"1\"}}}{\\fldrslt a}}",
                 "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 HYPERLINK \"10000005\" }"
                 "{{\\*\\datafield 00d0c9\"1\"}}}{\\fldrslt a}}"},
        // A second "\fldinst" inside the instruction does not start a second link.
        LinkCase{"RepeatedInstructionWord",
                 R"({\field{\*\fldinst\fldinst HYPERLINK"10000000"}{\fldrslt a}})",
                 R"({\field{\*\fldinst\fldinst HYPERLINK"10000005"}{\fldrslt a}})"},
        LinkCase{"UnclosedAtTheEnd", R"({\field{\*\fldinst HYPERLINK "10000000)",
                 R"({\field{\*\fldinst HYPERLINK "10000005)"},
        LinkCase{"OwnDocumentBookmark",
                 R"({\field{\*\fldinst HYPERLINK \\l "bm_10000000"}{\fldrslt a}})", ""},
        LinkCase{"OutsideTheExport", R"({\field{\*\fldinst HYPERLINK "123"}{\fldrslt a}})", ""},
        LinkCase{"FileTarget", R"({\field{\*\fldinst HYPERLINK "10000000.rtf"}{\fldrslt a}})", ""},
        LinkCase{"BlankInTarget", R"({\field{\*\fldinst HYPERLINK " 10000000"}{\fldrslt a}})", ""},
        LinkCase{"TooLong", R"({\field{\*\fldinst HYPERLINK "100000000000"}{\fldrslt a}})", ""},
        LinkCase{"AboveInt32", R"({\field{\*\fldinst HYPERLINK "4294967296"}{\fldrslt a}})", ""},
        LinkCase{"OtherField", R"({\field{\*\fldinst PAGEREF "10000000"}{\fldrslt 1}})", ""},
        LinkCase{"DigitWrittenAsEscape",
                 R"({\field{\*\fldinst HYPERLINK "1000000\'30"}{\fldrslt a}})", ""},
        // Text that only looks like a field: an escaped backslash, and binary data.
        LinkCase{"EscapedBackslash", R"({\rtf1 \\fldinst HYPERLINK "10000000"})", ""},
        LinkCase{"InsideBinaryData", "{\\pict\\bin28 \\fldinst HYPERLINK \"10000000\"}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The walk reports every document link in body order, even one without a renumbering entry (77)
// and one carrying a bookmark. Renumbering then changes only the two mapped links and leaves 77
// where it was between them.
TEST(RenumberedLinks, EveryLinkOfABodyIsVisitedInOrder) {
    const std::string body = R"({\rtf1 {\field{\*\fldinst HYPERLINK "10000001"}{\fldrslt a}} x )"
                             R"({\field{\*\fldinst HYPERLINK "77" \\l "bm_b"}{\fldrslt b}} )"
                             R"({\field{\*\fldinst HYPERLINK "10000000"}{\fldrslt c}}})";
    std::vector<int32_t> ids;
    ForEachDocumentLink(body, [&](int32_t id) { ids.push_back(id); });
    EXPECT_EQ(ids, (std::vector<int32_t>{10000001, 77, 10000000}));
    size_t count = 0;
    const std::string out = RenumberDocumentLinks(body, newIdOf, &count);
    EXPECT_EQ(count, 2u);
    std::vector<int32_t> after;
    ForEachDocumentLink(out, [&](int32_t id) { after.push_back(id); });
    EXPECT_EQ(after, (std::vector<int32_t>{10000006, 77, 10000005}));
}

} // namespace
} // namespace kvelo
