/*
 * Feeds RTF bytes through the reader and checks the model it builds. Table-driven suites cover
 * paragraph texts from escapes, Unicode, skipped groups and breaks, hyperlink targets, and failing
 * input with its error message. Single tests cover font sizes, styles and colours, run boundaries,
 * the font table, indents, bookmarks, the "~" pre-formatted switch, what survives an error,
 * block-wise stream reading and the order in which blocks are announced. PrintTo overloads and the
 * name lambdas make each case appear under its own name.
 */
#include "ReadHelpers.h"

#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace kvelo::test {
namespace {

using namespace std::string_literals;

// The name labels the test, rtf is the input, and paragraphs lists the expected text of each
// paragraph in order.
struct TextCase {
    const char* name;
    std::string rtf;
    Strings paragraphs;
};
// Test listings name a case, not its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ReaderText : public testing::TestWithParam<TextCase> {};

// On a mismatch the input is streamed with the failure.
TEST_P(ReaderText, GivesTheParagraphs) {
    EXPECT_EQ(Texts(*Read(GetParam().rtf)), GetParam().paragraphs) << GetParam().rtf;
}

// The case with the "s" suffix is a std::string literal, so its embedded NUL byte stays in the
// input instead of ending it. Empty paragraphs read as a two-space filler, and line and page
// breaks as "<line>" and "<page>" entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderText,
    testing::Values(
        TextCase{"HexEscape",
                 "{\\rtf1 a\\'e0b}",
                 {"a\xE0"
                  "b"}},
        // A stray digit counts as 0; the NUL byte it makes is not text.
        TextCase{"HexEscapeUpperAndStrayDigit", "{\\rtf1 \\'C1\\'zz.}", {"\xC1."}},
        TextCase{"NulBytesNeverEnterTheText", "{\\rtf1 a\\'00b{\\bin1 \0}c}"s, {"abc"}},
        // The model's picture marker is no character of a document.
        TextCase{"PictureMarkerByteIsNotText", "{\\rtf1 a\\'04b\x04" "c}", {"abc"}},
        TextCase{"PictureMarkerAloneMakesNoParagraph", "\x04", {}},
        TextCase{"SpaceAfterControlWordIsConsumed", "{\\rtf1 a\\par\\par b}", {"a", "  ", "b"}},
        TextCase{"SpaceAfterControlWordIsConsumed2", "{\\rtf1 a\\par \\par b}", {"a", "  ", "b"}},
        TextCase{"SecondSpaceIsText", "{\\rtf1 \\b  x}", {" x"}},
        TextCase{"StarredUnknownGroupIsSkipped", "{\\rtf1 a{\\*\\unknownword hidden}b}", {"ab"}},
        TextCase{"StarInsideAGroupMarksNothing",
                 "{\\rtf1{\\b\\*\\cs7 shown}{\r\n\\*\\x hidden}}",
                 {"shown"}},
        TextCase{"UnknownGroupWithoutStarIsShown", "{\\rtf1 a{\\unknownword shown}b}", {"ashownb"}},
        TextCase{
            "SkippedDestinations", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s1 N;}}x}", {"x"}},
        TextCase{"EscapedBracesAndTab", "{\\rtf1 \\{a\\}\\\\\\tab b}", {"{a}\\ b"}},
        TextCase{"ControlSymbolKeepsFollowingSpace", "{\\rtf1 a\\{ b}", {"a{ b"}},
        TextCase{"TypographicSymbols",
                 "{\\rtf1 \\ldblquote x\\rdblquote \\emdash\\~y}",
                 {"\"x\"\x97\xA0y"}},
        TextCase{"UnicodeMapsToCodePage", "{\\rtf1 \\u1055?\\u1088?\\u1080?}", {"\xCF\xF0\xE8"}},
        TextCase{"UnicodeNegativeValueOutsideCodePage", "{\\rtf1 \\u-4000?}", {"?"}},
        // Word's Symbol-font list bullet, U+F0B7 written as a negative value.
        TextCase{"SymbolFontBulletBecomesBullet", "{\\rtf1 \\u-3913?x}", {"\x95x"}},
        TextCase{"SymbolFontBulletWrittenPositive", "{\\rtf1 \\u61623?x}", {"\x95x"}},
        TextCase{"UnicodeTakesTheLow16Bits", "{\\rtf1 \\u66608?}", {"\xE0"}},
        TextCase{"UnicodeZeroShowsNothing", "{\\rtf1 a\\u0?b}", {"ab"}},
        TextCase{"UnicodeSkipCountsHexAndGroups",
                 "{\\rtf1\\uc2 \\u1040\\'3f\\'3fz{\\uc1\\u1041?}}",
                 {"\xC0z\xC1"}},
        TextCase{"UnicodeUc0KeepsFollowingText", "{\\rtf1\\uc0\\u1040 ?}", {"\xC0?"}},
        TextCase{"UnicodeMissingInCodePageKeepsFallback", "{\\rtf1 \\u20013?\\u8364?}", {"?\x88"}},
        TextCase{"LastParagraphWithoutParIsKept", "{\\rtf1 one\\par two}", {"one", "two"}},
        TextCase{"LeadingWhitespaceAndTrailingGarbage", " \r\n{\\rtf1 x}tail{", {"x"}},
        TextCase{"PlainTextInputIsKept", "just text", {"just text"}},
        TextCase{
            "LineAndPageBreaks", "{\\rtf1 a\\line b\\page c}", {"a", "<line>", "b", "<page>", "c"}},
        TextCase{"CrLfInsideTextIsIgnored", "{\\rtf1 ab\r\ncd}", {"abcd"}}),
    [](const auto& info) { return info.param.name; });

TEST(Reader, LongParagraphKeepsAllText) {
    // 60000 characters is past the 50000 kept in the model test.
    const std::string text(60000, 'x');
    auto doc = Read("{\\rtf1 " + text + "\\par}");
    EXPECT_EQ(Para(*doc, 0).Text, text);
}

// \fs-5 is kept as −5, while \fs99999 is capped at 32767, the largest 16-bit value. \cf300 points
// past the colour table's two entries and still yields the first entry's red. \plain clears the
// style and resets the size to 24 half-points.
TEST(Reader, FontSizesStylesAndColours) {
    auto doc = Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                    "{\\fs-5 a}{\\fs99999 b}{\\b c\\b0 d}{\\cf1 e}{\\cf2 f}{\\cf0 g}{\\cf300 h}"
                    "{\\i\\ul i}{\\b\\plain j}}");
    const TSection& p = Para(*doc, 0);
    // Each letter occurs once in the paragraph, so find gives the position of exactly that
    // character.
    auto fontAt = [&](char c) { return p.Fonts[p.RunIndexAt(int32_t(p.Text.find(c)))].Font; };
    EXPECT_EQ(fontAt('a').SizeHalfPoints, -5);
    EXPECT_EQ(fontAt('b').SizeHalfPoints, 32767);
    EXPECT_TRUE(fontAt('c').Bold());
    EXPECT_FALSE(fontAt('d').Bold());
    EXPECT_EQ(fontAt('e').Color, RgbColor(255, 0, 0));
    EXPECT_EQ(fontAt('f').Color, RgbColor(0, 0, 255));
    EXPECT_EQ(fontAt('g').Color, RgbColor(255, 0, 0)); // index 0 -> entry 1
    EXPECT_EQ(fontAt('h').Color, RgbColor(255, 0, 0));
    EXPECT_TRUE(fontAt('i').Italic() && fontAt('i').Underline());
    EXPECT_EQ(fontAt('j').Style, 0);
    EXPECT_EQ(fontAt('j').SizeHalfPoints, 24);
}

// Font runs as "start:style" (style bits: 1 bold, 2 italic, 4 underline),
// links as "start:style>target".
std::string RunsOf(const TSection& p) {
    std::string runs;
    for (const TFontObj& run : p.Fonts) {
        if (!runs.empty()) runs += ' ';
        runs += std::to_string(run.Start) + ':' + std::to_string(run.Font.Style);
        if (run.IsLink()) runs += '>' + run.LinkTarget.str();
    }
    return runs;
}

// Several changes between two characters make one run; a change after the
// last character still gives the paragraph an empty run at its end.
TEST(Reader, FontRunsOfChanges) {
    // In the last case "b" is italic from the outer group and bold from the field result (style
    // 3), and it links to "t"; "c" returns to style 0 without a link.
    const struct {
        const char* body;
        const char* runs;
    } cases[] = {
        {"a{\\b\\i\\ul b}c", "0:0 1:7 2:0"},
        {"{\\b a}", "0:1 1:0"},
        {"a{\\b}b", "0:0 1:0"},
        {"a\\b\\b0 b", "0:0 1:0"},
        {"a{\\b}\\par b", "0:0 1:0"},
        {"{\\b a\\i}\\par", "0:1 1:0"},
        {"a{\\i{\\field{\\*\\fldinst HYPERLINK \"t\"}{\\fldrslt\\b b}}}c", "0:0 1:3>t 2:0"},
    };
    for (const auto& c : cases) {
        auto doc = Read(std::string("{\\rtf1 ") + c.body + "}");
        EXPECT_EQ(RunsOf(Para(*doc, 0)), c.runs) << c.body;
    }
}

// The panose group inside the second entry does not break its name. \f7 maps to table index 1, and
// \f3 has no entry, so "z" keeps the Arial run started by \f0.
TEST(Reader, FontTableEntriesAndSelection) {
    auto doc =
        Read("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f7\\fcharset0{\\*\\panose 0}Times "
             "New Roman;}}\\f7 x\\f0 y\\f3 z}");
    ASSERT_EQ(doc->FontTable.Count(), 2u);
    EXPECT_EQ(doc->FontTable[1].Key, "7");
    EXPECT_EQ(doc->FontTable[1].Font.Name, "Times New Roman");
    EXPECT_EQ(doc->FontTable[0].Font.Charset, 204);
    const TSection& p = Para(*doc, 0);
    EXPECT_EQ(p.Fonts[p.RunIndexAt(0)].Font.Name, "Times New Roman");
    EXPECT_EQ(p.Fonts[p.RunIndexAt(0)].Font.FontTableIndex, 1);
    EXPECT_EQ(p.Fonts[p.RunIndexAt(1)].Font.Name, "Arial");
    EXPECT_EQ(p.Fonts[p.RunIndexAt(2)].Font.Name, "Arial"); // unknown \f3 changes nothing
}

TEST(Reader, ParagraphPropertiesNeverNegative) {
    // The negative first-line and right indents read as 0. \pard resets indent and alignment for
    // the second paragraph.
    auto doc = Read("{\\rtf1\\li1440\\fi-720\\ri-5\\qj a\\par\\pard b}");
    EXPECT_EQ(Para(*doc, 0).LeftIndentTwips, 1440);
    EXPECT_EQ(Para(*doc, 0).FirstLineIndentTwips, 0);
    EXPECT_EQ(Para(*doc, 0).RightIndentTwips, 0);
    EXPECT_EQ(Para(*doc, 0).Alignment, TAlignment::Justify);
    EXPECT_EQ(Para(*doc, 1).LeftIndentTwips, 0);
    EXPECT_EQ(Para(*doc, 1).Alignment, TAlignment::Left);
}

struct LinkCase {
    std::string instruction;
    std::string target;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.instruction; }

class ReaderLinks : public testing::TestWithParam<LinkCase> {};

// "a" is index 0, "link" 1–4 and " b" 5–6, so only index 1 of the three checked carries the
// target.
TEST_P(ReaderLinks, HyperlinkFieldGivesTheTarget) {
    auto doc =
        Read("{\\rtf1 a{\\field{\\*\\fldinst " + GetParam().instruction + "}{\\fldrslt link}} b}");
    const TSection& p = Para(*doc, 0);
    ASSERT_EQ(p.Text, "alink b");
    EXPECT_EQ(p.Fonts[p.RunIndexAt(1)].LinkTarget, GetParam().target);
    EXPECT_EQ(p.Fonts[p.RunIndexAt(0)].LinkTarget, "");
    EXPECT_EQ(p.Fonts[p.RunIndexAt(6)].LinkTarget, "");
}

// A \l switch joins its bookmark to the file with "#". The "bm_" prefix is dropped and underscores
// become spaces. The cases accept both an escaped "\\l" and a bare "\l", leading spaces and a \o
// tooltip. A PAGE field gives no link.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderLinks,
                         testing::Values(LinkCase{"HYPERLINK \"doc.rtf\" \\\\l \"bm_Part_2\"",
                                                  "doc.rtf#Part 2"},
                                         LinkCase{"HYPERLINK \\\\l \"bm_A_b\"", "#A b"},
                                         LinkCase{"HYPERLINK \"d\" \\l \"bm_A_b\"", "d#A b"},
                                         LinkCase{"  HYPERLINK \"http://x.org/\"", "http://x.org/"},
                                         LinkCase{"{HYPERLINK \"a.rtf\" \\\\o \"tip\"}", "a.rtf"},
                                         LinkCase{"PAGE", ""}));

// The nested PAGE field inside the first link's result does not end the link, so "x", "1" and "y"
// keep "t". The second HYPERLINK has no result and leaves "w" without a link.
TEST(Reader, LinkEndsWithItsFieldAlsoAroundNestedFields) {
    auto doc =
        Read("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"t\"}{\\fldrslt x{\\field{\\*\\fldinst "
             "PAGE}{\\fldrslt 1}}y}}z{\\field{\\*\\fldinst HYPERLINK \"u\"}}w}");
    const TSection& p = Para(*doc, 0);
    ASSERT_EQ(p.Text, "x1yzw");
    for (int i : {0, 1, 2})
        EXPECT_EQ(p.Fonts[p.RunIndexAt(i)].LinkTarget, "t") << i;
    EXPECT_EQ(p.Fonts[p.RunIndexAt(3)].LinkTarget, "");
    EXPECT_EQ(p.Fonts[p.RunIndexAt(4)].LinkTarget, ""); // a field without result ends its link
}

// "bm_Part_2" is stored as "Part 2". The unprefixed name is kept as written and found in upper
// case. The last bookmark points at the paragraph "c", which ends without \par.
TEST(Reader, BookmarksLoseThePrefixAndPointAtTheirParagraph) {
    auto doc = Read("{\\rtf1 a\\par{\\*\\bkmkstart bm_Part_2}{\\*\\bkmkend bm_Part_2}b\\par"
                    "{\\*\\bkmkstart plain}c}");
    EXPECT_EQ(doc->Bookmarks.Find("Part 2"), &(*doc)[1]);
    EXPECT_EQ(doc->Bookmarks.Find("PLAIN"), &(*doc)[2]);
    EXPECT_EQ(doc->Bookmarks.Count(), 2u);
}

TEST(Reader, PreFormattedSwitch) {
    // The "~" marks are removed from the text. The first one begins pre-formatted blocks from the
    // following paragraph on, and the second one, in the third paragraph, ends them after that
    // paragraph.
    auto doc = Read("{\\rtf1 a~b\\par c\\par d~e\\par f}");
    ASSERT_EQ(Texts(*doc), (Strings{"ab", "c", "de", "f"}));
    EXPECT_EQ((*doc)[0].Kind(), TBlockKind::Section);
    EXPECT_TRUE((*doc)[0].HasPreFormattedSwitch);
    EXPECT_EQ((*doc)[1].Kind(), TBlockKind::PreFormated);
    EXPECT_EQ((*doc)[2].Kind(), TBlockKind::PreFormated);
    EXPECT_TRUE((*doc)[2].HasPreFormattedSwitch);
    EXPECT_EQ((*doc)[3].Kind(), TBlockKind::Section);
    EXPECT_FALSE((*doc)[1].HasPreFormattedSwitch);
}

struct ErrorCase {
    const char* name;
    std::string rtf;
    std::string message;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

// An empty expected message means the input reads without an error.
TEST_P(ReaderErrors, FailWithTheirMessage) {
    EXPECT_EQ(ReadError(GetParam().rtf), GetParam().message);
}

// depth brace pairs around "deep", inside the outer document group.
std::string Nested(int depth) {
    return "{\\rtf1 " + std::string(static_cast<size_t>(depth), '{') + "deep" +
           std::string(static_cast<size_t>(depth), '}') + "}";
}

// 3000 nested groups read, while 9000 fail with a stack overflow. A \bin count reaching past the
// input fails like a truncated file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderErrors,
    testing::Values(
        ErrorCase{"Truncated", "{\\rtf1 abc", "Неправильный конец файла"},
        ErrorCase{"TruncatedInControlWord", "{\\rtf1 \\pa", "Неправильный конец файла"},
        ErrorCase{"Empty", "", "Неправильный конец файла"},
        ErrorCase{"BinPastTheEnd", "{\\rtf1{\\pict\\bin99 ab}}", "Неправильный конец файла"},
        ErrorCase{"NestedPicture", "{\\rtf1{\\pict 00{\\pict 11}}}", "Invalid Picture"},
        ErrorCase{"TooDeep", Nested(9000), "Stack Overflow"},
        ErrorCase{"DeepButAllowed", Nested(3000), ""},
        ErrorCase{"TwoPicturesInARow", "{\\rtf1{\\pict\\pngblip 00}{\\pict\\pngblip 11}}", ""}),
    [](const auto& info) { return info.param.name; });

TEST(Reader, WhatWasReadBeforeAnErrorStays) {
    TSectionList doc;
    // The bookmark group is never closed, so parsing throws at the end of the input.
    const std::string rtf = "{\\rtf1 one\\par two{\\*\\bkmkstart m}";
    EXPECT_THROW(RtfParseBytes(doc, rtf.data(), rtf.size()), ERtfError);
    // Both paragraphs and the bookmark read before the error stay in the document.
    EXPECT_EQ(Texts(doc), (Strings{"one", "two"}));
    EXPECT_EQ(doc.Bookmarks.Find("m"), &doc[1]);
}

TEST(Reader, ReadsFromStreamsInBlocksLikeFromMemory) {
    std::string rtf = "{\\rtf1 ";
    // 20000 paragraphs make the input large enough to be read from the stream in several blocks.
    for (int i = 0; i < 20000; ++i)
        rtf += "word{\\b bold}\\'e0\\par ";
    rtf += "}";
    TMemoryStream stream(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    TSectionList fromStream;
    RtfParseStream(fromStream, stream);
    EXPECT_EQ(Texts(fromStream), Texts(*Read(rtf)));
    EXPECT_EQ(fromStream.Count(), 20000u);
}

TEST(Reader, AnnouncesEveryTopLevelBlockInOrder) {
    TSectionList doc;
    std::vector<std::string> seen;
    doc.OnBlockAdded = [&](TSectionBase& b) {
        seen.push_back(b.IsParagraph() ? static_cast<TSection&>(b).Text : "<block>");
    };
    // The line break after "b" is announced as its own block after "b", just as the table is
    // announced after "a".
    const std::string rtf = "{\\rtf1 a\\par\\trowd\\cellx100\\intbl c\\cell\\row\\pard b\\line}";
    RtfParseBytes(doc, rtf.data(), rtf.size());
    EXPECT_EQ(seen, (Strings{"a", "<block>", "b", "<block>"}));
}

} // namespace
} // namespace kvelo::test
