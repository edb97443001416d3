// Reading what the writer wrote gives back the same document.
#include "ReadHelpers.h"

#include "rtfengine/writer/RtfWriter.h"

#include <gtest/gtest.h>

#include "platform/Streams.h"

#include <filesystem>
#include <sstream>

namespace kvelo::test {
namespace {

namespace fs = std::filesystem;

void Describe(const TCell& cell, const TSectionList& doc, std::ostream& out);

void DescribeParagraph(const TSection& p, std::ostream& out) {
    out << (p.Kind() == TBlockKind::PreFormated ? "pre" : "par")
        << (p.HasPreFormattedSwitch ? "~" : "") << " li" << p.LeftIndentTwips << " fi"
        << p.FirstLineIndentTwips << " ri" << p.RightIndentTwips << " q" << int(p.Alignment) << " ["
        << p.Text << "]";
    // Runs, merged where neighbours look the same (the writer may split a run).
    const TFontObj* last = nullptr;
    for (size_t i = 0; i < p.Fonts.size(); ++i) {
        if (p.RunLength(i) == 0) continue;
        const TFontObj& r = p.Fonts[i];
        if (last && last->Font.Name == r.Font.Name &&
            last->Font.SizeHalfPoints == r.Font.SizeHalfPoints &&
            last->Font.Style == r.Font.Style && last->Font.Color == r.Font.Color &&
            last->LinkTarget == r.LinkTarget)
            continue;
        out << " {" << r.Start << " " << r.Font.Name << " " << r.Font.SizeHalfPoints << " s"
            << int(r.Font.Style) << " c" << r.Font.Color << " " << r.LinkTarget << "}";
        last = &r;
    }
    for (const TImageObj& img : p.Images)
        out << " <img " << img.TextIndex << " k" << int(img.Kind) << " " << img.ByteCount() << " "
            << img.PicW << "x" << img.PicH << " g" << img.PicWGoalTwips << "x" << img.PicHGoalTwips
            << " s" << img.ScaleXPercent << "x" << img.ScaleYPercent << " d" << img.DisplayWidthPx
            << "x" << img.DisplayHeightPx << ">";
}

void DescribeTable(const TRtfTable& t, const TSectionList& doc, std::ostream& out) {
    out << "table " << (t.WidthIsPercent ? "%" : "px") << t.SpecifiedWidth << " q"
        << int(t.Alignment) << " cols" << t.ColumnCount << "\n";
    for (const auto& row : t.Rows) {
        out << " row h" << row->RowHeightTwips << " g" << row->GapTwips << " l"
            << row->LeftEdgeTwips << "\n";
        for (const auto& c : row->Cells) {
            out << "  cell " << c.ColSpan << "x" << c.RowSpan << " r" << c.RightBoundaryTwips
                << " w" << c.SpecifiedWidthPx << " v" << int(c.VAlign) << " b" << c.BorderTop
                << c.BorderLeft << c.BorderRight << c.BorderBottom << " bg"
                << c.Content.HasBackground << "\n";
            // An empty cell and one holding an empty paragraph look the same.
            const bool onlyFiller = c.Content.Count() == 1 && c.Content[0].IsParagraph() &&
                                    Para(c.Content, 0).IsEmptyFiller() &&
                                    doc.Bookmarks.NamesOf(&c.Content[0]).empty();
            if (!onlyFiller) Describe(c.Content, doc, out);
        }
    }
}

void Describe(const TCell& cell, const TSectionList& doc, std::ostream& out) {
    for (const auto& b : cell.Blocks) {
        for (const auto& name : doc.Bookmarks.NamesOf(b.get()))
            out << "#" << name << " ";
        if (b->IsParagraph())
            DescribeParagraph(static_cast<const TSection&>(*b), out);
        else if (b->Kind() == TBlockKind::Table)
            DescribeTable(static_cast<const TRtfTable&>(*b), doc, out);
        else
            out << (b->Kind() == TBlockKind::HorzLine ? "rule" : "page");
        out << "\n";
    }
}

std::string Description(const TSectionList& doc) {
    std::ostringstream out;
    Describe(doc, doc, out);
    out << "fonts";
    for (size_t i = 0; i < doc.FontTable.Count(); ++i)
        out << " " << doc.FontTable[i].Font.Name << "/" << int{doc.FontTable[i].Font.Charset};
    return out.str();
}

class RoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, ReadingTheWrittenRtfGivesTheSameDocument) {
    auto first = Read(GetParam());
    const std::string written = WriteRtfString(*first, true, false);
    auto second = Read(written);
    EXPECT_EQ(Description(*second), Description(*first)) << written;
    EXPECT_EQ(WriteRtfString(*second, true, false), written);
}

// A row of n cells 100 twips wide, each holding its number.
std::string NumberedRow(int n) {
    std::string rtf = "\\trowd";
    for (int i = 1; i <= n; ++i)
        rtf += "\\cellx" + std::to_string(i * 100);
    rtf += "\\pard\\intbl";
    for (int i = 1; i <= n; ++i)
        rtf += " " + std::to_string(i) + "\\cell";
    return rtf + "\\row";
}

const std::vector<std::string> kFixtures = {
    "{\\rtf1 a\\'e0b}",
    "{\\rtf1 a\\par\\par b\\par}",
    "{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Courier New;}}\\f0\\fs20 "
    "x{\\f1\\b\\i y}"
    "{\\ul z}\\par\\li720\\fi360\\ri100\\qj j\\par\\pard\\qc c}",
    "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}{\\cf1 r}{\\cf2 g}}",
    "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"doc.rtf\" \\\\l \"bm_Part_2\"}{\\fldrslt x\\par "
    "y}}z"
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"bm_A_b\"}{\\fldrslt w}}}",
    "{\\rtf1 a\\par{\\*\\bkmkstart bm_Part_2}b\\par{\\*\\bkmkstart Other}{\\*\\bkmkstart "
    "bm_x}c\\par}",
    "{\\rtf1 p\\line q\\page r\\par\\par\\line s}",
    "{\\rtf1 a~b\\par c\\par d~e\\par f}",
    "{\\rtf1 \\u1055?\\u1088?\\u20013?~\\'7e*\\{\\}\\\\}",
    "{\\rtf1\\trowd\\cellx1000\\cellx2050\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
    "\\trowd\\cellx1020\\cellx3000\\pard\\intbl d\\cell e\\cell\\row\\pard after}",
    "{\\rtf1\\trowd\\trleft150\\trgaph216\\trrh400\\cellx1650*\\pard\\intbl x\\par "
    "y\\cell\\row\\pard z}",
    "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl m\\cell a\\cell\\row"
    "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell b\\cell\\row"
    "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell c\\cell\\row}",
    // The second row's only cell joins a head without a span: no row is
    // left to write.
    "{\\rtf1\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
    "\\trowd\\clvmrg\\cellx1000\\pard\\intbl c\\cell\\row}",
    // Too many columns to lay out, so the grid gets no placeholders: the
    // row spans are all the rows below the first have, the last row none of
    // its own cells.
    "{\\rtf1" + NumberedRow(kMaxTableColumns + 1) +
        "\\trowd\\clvmrg\\cellx100\\cellx5100\\pard\\intbl\\cell b\\cell\\row"
        "\\trowd\\clvmrg\\cellx100\\pard\\intbl\\cell\\row}",
    "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
    "\\trowd\\clvertalc\\clbrdrt\\clbrdrl\\clcbpat1\\cellx1000"
    "\\clvertalb\\clbrdrr\\clbrdrb\\cellx2000\\pard\\intbl{\\*\\bkmkstart bm_in_cell}a\\cell"
    "{\\field{\\*\\fldinst HYPERLINK \"t.rtf\"}{\\fldrslt b}}\\cell\\row}",
    "{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard\\par\\trowd\\cellx2000\\pard\\intbl "
    "b\\cell"
    "\\row}",
    "{\\rtf1 a{\\pict\\pngblip\\picw2\\pich3\\picwgoal1440\\pichgoal720\\picscalex50 0aff}b"
    "{\\pict\\jpegblip ffd8}{\\pict\\wmetafile8\\picw2540\\pich2540 "
    "010009000003000000000000000000000000}"
    "{\\pict\\emfblip "
    "0102}{\\pict\\wbitmap0\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2\\picw4\\pich1 ff00}"
    "{\\pict\\dibitmap0\\picw1\\pich1 280000000100000001000000010018000000000004000000000000000000"
    "00000000000000000000ffffff00}}",
    "{\\rtf1 text with a \\par long paragraph \\line\\page\\trowd\\cellx500\\pard\\intbl "
    "t\\cell\\row}",
    // Empty paragraphs where the reader has no paragraph open: after a table,
    // a rule, and at the start of a cell.
    "{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard\\par\\par x\\par\\par}",
    "{\\rtf1\\line\\par\\par x\\page\\par\\par}",
    "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\par\\par x\\cell\\par\\par y\\cell\\row}",
    "{\\rtf1\\trowd\\cellx1000*\\pard\\intbl\\par\\par x\\cell\\row}",
};

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, testing::ValuesIn(kFixtures));

std::string TextAfterRoundTrip(const TSectionList& doc) {
    const std::string written = WriteRtfString(doc, true, false);
    return DocumentText(*Read(written));
}

// Cells left of the page edge (a negative \trleft) have a \cellx of 0 or
// less; they are cells like any other.
TEST(RoundTripText, CellsWithBoundariesAtOrLeftOfZeroAreKept) {
    for (const char* rtf :
         {"{\\rtf1\\trowd\\trleft-1000\\cellx-500\\cellx500\\pard\\intbl A\\cell B\\cell\\row}",
          "{\\rtf1\\trowd\\trleft-108\\cellx0\\cellx900\\pard\\intbl A\\cell B\\cell\\row}",
          "{\\rtf1\\trowd\\trleft-300\\clvmgf\\cellx-100\\cellx900\\pard\\intbl A\\cell "
          "B\\cell\\row"
          "\\trowd\\trleft-300\\clvmrg\\cellx-100\\cellx900\\pard\\intbl\\cell C\\cell\\row}"}) {
        auto doc = Read(rtf);
        ASSERT_NE(DocumentText(*doc).find("A\tB\n"), std::string::npos) << rtf;
        EXPECT_EQ(TextAfterRoundTrip(*doc), DocumentText(*doc)) << rtf;
    }
}

// The document without its rules and page breaks.
std::string DescriptionWithoutRules(const TSectionList& doc) {
    std::istringstream in(Description(doc));
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line != "rule" && line != "page") kept += line + "\n";
    return kept;
}

// A \line or \page after a \cell and before the next \intbl puts a rule or
// page break into the cell. The reader ignores both inside a cell's text, so
// they cannot come back; the paragraphs around them must, without an extra
// empty one.
TEST(RoundTripText, RulesAndPageBreaksInACellLeaveItsParagraphsAlone) {
    const std::string row = "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell ";
    for (const char* cell : {
             "x\\line\\par\\line b", // an empty paragraph between two rules
             "x\\page\\par\\page b", "x\\line\\par\\page\\par\\line b",
             "x\\line",            // a rule ends the cell
             "{ \\line}  \\line'", // a space, a rule, two spaces, a rule
         }) {
        const std::string rtf = row + cell + "\\cell\\row}";
        auto doc = Read(rtf);
        auto again = Read(WriteRtfString(*doc, true, false));
        EXPECT_EQ(DocumentText(*again), DocumentText(*doc)) << rtf;
        EXPECT_EQ(DescriptionWithoutRules(*again), DescriptionWithoutRules(*doc)) << rtf;
    }
}

// Real documents written by other programs keep all their text when written
// and read again.
TEST(RoundTripText, CorpusFilesKeepTheirText) {
    const fs::path dir = fs::path(KVELO_CORPUS_DIR) / "rtf" / "files";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".rtf") continue;
        TSectionList doc;
        try {
            TFileStream stream(entry.path().string());
            RtfParseStream(doc, stream);
        } catch (const ERtfError&) {
        }
        EXPECT_EQ(TextAfterRoundTrip(doc), DocumentText(doc)) << entry.path().filename();
    }
}

} // namespace
} // namespace kvelo::test
