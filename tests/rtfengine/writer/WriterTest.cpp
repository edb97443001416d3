/*
 * Checks the exact RTF text the writer produces for documents read from small RTF snippets: the
 * fixed header, the font and colour tables, paragraph words, runs, escaping, links, bookmarks,
 * pictures, tables, selections and the option switches. Most tests compare only the body, which
 * Body cuts out after the header's "\f0\fs24 " marker, so header details stay out of their
 * expectations. WriteOf reads and writes in one step. In WriteRtfString the second flag asks for
 * full output (underline, colour, links, rules) and the third writes only the selection.
 */
#include "ReadHelpers.h"

#include "rtfengine/writer/RtfWriter.h"

#include <gtest/gtest.h>

namespace kvelo::test {
namespace {

// Every full output must begin with this prefix; the empty-document test checks it with rfind at
// position 0, which can only match at the very start.
const std::string kHeaderStart = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1033{\\fonttbl";

// The body: what follows "\f0\fs24 " up to the final brace.
std::string Body(const std::string& rtf) {
    // The colour table's closing brace followed by the default font and size ends the header, and
    // find takes its first occurrence.
    const std::string marker = "}\\f0\\fs24 ";
    const size_t at = rtf.find(marker);
    EXPECT_NE(at, std::string::npos);
    // The length drops the marker and the document's one closing brace. For an empty document
    // ending in "\f0\fs24 }" the result is "".
    return rtf.substr(at + marker.size(), rtf.size() - at - marker.size() - 1);
}

// full defaults to true so most cases see the complete output; selection-only writing is always
// off here.
std::string WriteOf(const std::string& rtf, bool full = true) {
    return WriteRtfString(*Read(rtf), full, false);
}

// A document with no blocks still gets the header, both tables and the closing brace, with nothing
// in between.
TEST(Writer, EmptyDocumentWritesTheFrame) {
    TSectionList doc;
    const std::string rtf = WriteRtfString(doc, true, false);
    EXPECT_EQ(rtf.rfind(kHeaderStart, 0), 0u);
    EXPECT_NE(rtf.find("}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"),
              std::string::npos);
    EXPECT_NE(rtf.find("\\red192\\green192\\blue192;}\\f0\\fs24 }"), std::string::npos);
    EXPECT_EQ(Body(rtf), "");
}

// Source fonts 5 and 9 become 0 and 1 by their position in the table, and the run set in \f9 is
// written with \f1. Charsets are kept, and the escaped byte in a name stays escaped.
TEST(Writer, FontTableEntriesAreNumberedByPosition) {
    const std::string rtf =
        WriteOf("{\\rtf1{\\fonttbl{\\f5\\fcharset204 Arial;}{\\f9\\fcharset0 \\'c0b;}}\\f9 x}");
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 \\'c0b;}}"),
              std::string::npos);
    // Each paragraph opens with its indents and alignment; a zero indent is written as the bare
    // word followed by a space.
    EXPECT_EQ(Body(rtf), "\\fi \\li \\ri \\ql\\f1 x");
}

// One case: a name for test listings, the source RTF, the expected body, and the full flag passed
// to WriteOf.
struct BodyCase {
    const char* name;
    std::string rtf;
    std::string body;
    bool full = true;
};
// Test listings name a case, not its bytes.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterBody : public testing::TestWithParam<BodyCase> {};

TEST_P(WriterBody, WritesTheExpectedRtf) {
    EXPECT_EQ(Body(WriteOf(GetParam().rtf, GetParam().full)), GetParam().body);
}

// The final lambda names each test after its case, so the names must be unique and valid test
// identifiers. Colour numbers in the output follow the writer's own table, not the source's (red
// becomes \cf6), and without full output underline, colour, links and rules are dropped while the
// text stays, a rule becoming a paragraph break.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterBody,
    testing::Values(
        BodyCase{"EscapedBrace", "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0 a\\{b}",
                 "\\fi \\li \\ri \\ql\\f0 a\\{b"},
        BodyCase{"DigitAfterFontNumber", "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0 1}",
                 "\\fi \\li \\ri \\ql\\f0 1"},
        BodyCase{"Indents", "{\\rtf1\\li1440\\fi720\\qr x}", "\\fi720 \\li1440 \\ri \\qr x"},
        BodyCase{"BoldGroup", "{\\rtf1 a{\\b b}}", "\\fi \\li \\ri \\ql a{\\b b}"},
        BodyCase{"SizeAndItalic", "{\\rtf1{\\i\\fs20 a}}", "\\fi \\li \\ri \\ql {\\i \\fs20 a}"},
        BodyCase{"UnderlineAndColourOnlyWhenFull",
                 "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}{\\ul\\cf2 a}}",
                 "\\fi \\li \\ri \\ql {a}", false},
        BodyCase{
            "ColourNumbers",
            "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}{\\cf1 a}{\\cf2 b}}",
            "\\fi \\li \\ri \\ql {\\cf6 a}{\\cf17 b}"},
        BodyCase{"BytesAbove127AndMarkersEscaped", "{\\rtf1 \\'cf\\'f0~~\\'7e*}",
                 "~\\fi \\li \\ri \\ql \\'cf\\'f0\\'7e\\'2a"},
        BodyCase{
            "Link",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"doc.rtf\" \\\\l \"bm_A_b\"}{\\fldrslt x}}y}",
            "\\fi \\li \\ri \\ql {\\field{\\*\\fldinst HYPERLINK \"doc.rtf\" \\\\l \"bm_A_b\"}"
            "{\\fldrslt x}}y"},
        BodyCase{"LinkLeftOutWithoutFull",
                 "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"d\"}{\\fldrslt x}}}",
                 "\\fi \\li \\ri \\ql x", false},
        BodyCase{"Bookmark", "{\\rtf1{\\*\\bkmkstart bm_Part_2}x}",
                 "{\\*\\bkmkstart bm_Part_2}{\\*\\bkmkend bm_Part_2}\\fi \\li \\ri \\ql x"},
        BodyCase{"HighlightBookmarkSkipped", "{\\rtf1{\\*\\bkmkstart _Hlt1}x}",
                 "\\fi \\li \\ri \\ql x"},
        BodyCase{"ParagraphsRulesAndPages", "{\\rtf1 a\\par\\par b\\line c\\page d}",
                 "\\fi \\li \\ri \\ql a\\par \\par \\fi \\li \\ri \\ql b\\line \\fi \\li \\ri \\ql "
                 "c\\page "
                 "\\fi \\li \\ri \\ql d"},
        BodyCase{"RulesOnlyWhenFull", "{\\rtf1 a\\line b}",
                 "\\fi \\li \\ri \\ql a\\par \\fi \\li \\ri \\ql b", false},
        BodyCase{
            "Picture", "{\\rtf1{\\pict\\pngblip\\picw2\\pich3 0aff}}",
            "\\fi \\li \\ri \\ql {\\pict\\pngblip\\picw2\\pich3\\picwgoal0\\pichgoal0\\picscalex100"
            "\\picscaley100 0AFF}"}),
    [](const auto& info) { return info.param.name; });

// The first row's single cell ends at 2000, the same right edge as the second row's two cells. The
// "*" written between \cellx2000 and \pard comes back in the same place, ahead of the cell's
// paragraph words, and the whole table sits in one "{\ql … }" group.
TEST(Writer, TableWithColumnSpanAndMarker) {
    const std::string body =
        Body(WriteOf("{\\rtf1\\trowd\\trgaph108\\cellx2000*\\pard\\intbl wide\\cell\\row"
                     "\\trowd\\trgaph108\\clbrdrt\\cellx1000\\clvertalb\\cellx2000\\pard\\intbl "
                     "a\\cell b\\cell\\row}"));
    // The prefix both rows share: the source's gap of 108, height and left edge 0, and every outer
    // and inner border single.
    const std::string row1 = "\\trowd\\trgaph108\\trrh0\\trleft0\\trbrdrt\\brdrs \\trbrdrl\\brdrs "
                             "\\trbrdrb\\brdrs \\trbrdrr\\brdrs \\trbrdrh\\brdrs \\trbrdrv\\brdrs";
    EXPECT_EQ(
        body,
        "{\\ql" + row1 +
            "\\clvertalt\\cellx2000 \r\n\\pard \\intbl *\\fi \\li \\ri \\ql wide"
            "\\cell \\intbl \\ql\\row \\pard " +
            row1 +
            "\\clvertalt\\clbrdrt\\brdrs\\cellx1000 \r\n\\clvertalb\\cellx2000 \r\n\\pard \\intbl "
            "\\fi \\li \\ri \\ql a\\cell \\intbl \\fi \\li \\ri \\ql b\\cell \\intbl \\ql\\row "
            "\\pard }");
}

// Rows two and three mark their first cell \clvmrg. The writer marks the head cell in row one
// \clvmgf and each continuation \clvmrg, each before the cell's vertical-alignment word.
TEST(Writer, VerticalMergeWritesFirstAndContinuationCells) {
    const std::string def = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl ";
    const std::string merged = "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl ";
    const std::string body = Body(WriteOf("{\\rtf1" + def + "m\\cell a\\cell\\row" + merged +
                                          "\\cell b\\cell\\row" + merged + "\\cell c\\cell\\row}"));
    size_t first = body.find("\\clvmgf \\clvertalt\\cellx1000");
    ASSERT_NE(first, std::string::npos);
    // Each search starts at the previous match, so the head, first merge and second merge must
    // appear in that order; second + 1 forces the last search past the first merge.
    size_t second = body.find("\\clvmrg \\clvertalt\\cellx1000", first);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(body.find("\\clvmrg \\clvertalt\\cellx1000", second + 1), std::string::npos);
}

// Selecting 3 to 8 writes "lo", a paragraph break and "wor", with the cut bold run still inside
// its \b group; the "tail" paragraph is left out.
TEST(Writer, SelectionOnlyWritesTheSelectedPart) {
    auto doc = Read("{\\rtf1 hello\\par {\\b world}\\par tail}");
    doc->SelFirst = 3;
    doc->SelLast = 8;
    EXPECT_EQ(Body(WriteRtfString(*doc, true, true)),
              "\\fi \\li \\ri \\ql lo\\par \\fi \\li \\ri \\ql {\\b wor}");
    // With both bounds at 0, selection-only writing gives an empty body.
    doc->SelFirst = doc->SelLast = 0;
    EXPECT_EQ(Body(WriteRtfString(*doc, true, true)), "");
}

// Bookmark names and link bookmarks as the editor keeps them (read with
// KeepBookmarkNames), against the viewer's convention; and a document written
// without its links and bookmarks keeps the rest of its formatting.
TEST(Writer, BookmarkNamingOptions) {
    // keepNames is passed to both the reader and the writer; links switches links and bookmarks on
    // in the writer.
    struct Case {
        const char* rtf;
        bool keepNames;
        bool links;
        const char* body;
    };
    // With either setting a bm_ name comes back unchanged, while a _Hlt name is written only when
    // names are kept (unlike the HighlightBookmarkSkipped case). A doubled quote in a link's
    // bookmark stays doubled, and a link bookmark without the bm_ prefix gets it. With links off,
    // the bookmark and field are dropped, but the underline inside the field result stays.
    const Case cases[] = {
        {"{\\rtf1{\\*\\bkmkstart bm_A_1}x}", false, true,
         "{\\*\\bkmkstart bm_A_1}{\\*\\bkmkend bm_A_1}\\fi \\li \\ri \\ql x"},
        {"{\\rtf1{\\*\\bkmkstart bm_A_1}x}", true, true,
         "{\\*\\bkmkstart bm_A_1}{\\*\\bkmkend bm_A_1}\\fi \\li \\ri \\ql x"},
        {"{\\rtf1{\\*\\bkmkstart _Hlt1}x}", true, true,
         "{\\*\\bkmkstart _Hlt1}{\\*\\bkmkend _Hlt1}\\fi \\li \\ri \\ql x"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"5\" \\\\l \"bm_a\"\"b\"}{\\fldrslt x}}}", true,
         true,
         "\\fi \\li \\ri \\ql {\\field{\\*\\fldinst HYPERLINK \"5\" \\\\l \"bm_a\"\"b\"}{\\fldrslt "
         "x}}"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"5\" \\\\l \"A 1\"}{\\fldrslt x}}}", true, true,
         "\\fi \\li \\ri \\ql {\\field{\\*\\fldinst HYPERLINK \"5\" \\\\l \"bm_A 1\"}{\\fldrslt "
         "x}}"},
        {"{\\rtf1{\\*\\bkmkstart bm_A}{\\field{\\*\\fldinst HYPERLINK \"5\"}{\\fldrslt {\\ul x}}}}",
         true, false, "\\fi \\li \\ri \\ql {\\ul x}"},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TRtfReadOptions read;
        read.KeepBookmarkNames = c.keepNames;
        // The length is the snippet's byte count without its terminating zero.
        RtfParseBytes(doc, c.rtf, std::string(c.rtf).size(), read);
        TRtfWriteOptions write;
        write.KeepBookmarkNames = c.keepNames;
        write.LinksAndBookmarks = c.links;
        // This overload of WriteRtfString takes an options struct instead of the two flags.
        EXPECT_EQ(Body(WriteRtfString(doc, write)), c.body) << c.rtf;
    }
}

} // namespace
} // namespace kvelo::test
