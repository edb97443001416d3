/*
 * Checks how the RTF reader turns row and cell control words into TRtfTable blocks. Each test
 * reads an RTF string with Read, finds the table with TableAt and compares either single cell
 * fields or a whole layout. CellText and Grid flatten a table into strings for those comparisons,
 * with "|" between a cell's paragraphs and "_" for placeholder cells. The cases cover edge
 * snapping and column spans, pixel and percent widths, vertical merges and the rows they empty,
 * row definitions repeated or widened mid-row, unfinished and wide tables, large inputs, and runs
 * shared between cells.
 */
#include "ReadHelpers.h"

#include <gtest/gtest.h>

namespace kvelo::test {
namespace {

// Joins the texts of a cell's paragraph blocks with "|" and skips every other kind of block; the
// separator goes only after non-empty text, so leading empty paragraphs leave no trace.
std::string CellText(const TCellObj& cell) {
    std::string text;
    for (const auto& b : cell.Content.Blocks)
        if (b->IsParagraph())
            text += (text.empty() ? "" : "|") + static_cast<const TSection&>(*b).Text;
    return text;
}

// Row texts with "_" for placeholders.
std::vector<Strings> Grid(const TRtfTable& table) {
    std::vector<Strings> grid;
    for (const auto& row : table.Rows) {
        Strings cells;
        for (const auto& cell : row->Cells)
            cells.push_back(cell.IsPlaceholder() ? "_" : CellText(cell));
        grid.push_back(cells);
    }
    return grid;
}

// The second row's 1020 edge lies near the first row's 1000 edge and is moved onto it, so the
// table keeps three columns rather than four.
TEST(TableReader, ColumnEdgesSnapAndSpanTheirColumns) {
    auto doc = Read(
        "{\\rtf1\\trowd\\cellx1000\\cellx2050\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
        "\\trowd\\cellx1020\\cellx3000\\pard\\intbl d\\cell e\\cell\\row\\pard after}");
    ASSERT_EQ(Texts(*doc), (Strings{"<table>", "after"}));
    const TRtfTable& t = TableAt(*doc, 0);
    EXPECT_EQ(Grid(t), (std::vector<Strings>{{"a", "b", "c"}, {"d", "e", "_"}}));
    const TCellList& second = *t.Rows[1];
    EXPECT_EQ(second[0].RightBoundaryTwips, 1000); // snapped onto the first edge
    EXPECT_EQ(second[0].ColSpan, 1);
    EXPECT_EQ(second[1].ColSpan, 2);
    // 15 twips make a pixel: (3000 - 1000) / 15 = 133, and the expectation then takes 2 px off for
    // each of the two columns spanned, giving 129.
    EXPECT_EQ(second[1].SpecifiedWidthPx, (3000 - 1000) / 15 - 4);
    // A single-column cell loses 2 px: (2050 - 1000) / 15 = 70, giving 68.
    EXPECT_EQ((*t.Rows[0])[1].SpecifiedWidthPx, (2050 - 1000) / 15 - 2);
    EXPECT_EQ(t.ColumnCount, 3);
    // With no "*" after a cellx, the table is percent-based at 100 and centred.
    EXPECT_TRUE(t.WidthIsPercent);
    EXPECT_EQ(t.SpecifiedWidth, 100);
    EXPECT_EQ(t.Alignment, TAlignment::Center);
    // Cells are separated by tabs, and the short second row ends after "e" with no tab for its
    // missing cell.
    EXPECT_EQ(DocumentText(*doc), "a\tb\tc\nd\te\nafter\n");
}

TEST(TableReader, StarAfterTrowdMakesAPixelWidthTableAndIsNotShown) {
    auto doc = Read("{\\rtf1\\trowd\\trleft150\\trgaph216\\cellx1650*\\pard\\intbl x\\cell\\row"
                    "\\pard a*b}");
    const TRtfTable& t = TableAt(*doc, 0);
    EXPECT_FALSE(t.WidthIsPercent);
    // The pixel width counts from the trleft indent, not from zero: (1650 - 150) / 15 = 100.
    EXPECT_EQ(t.SpecifiedWidth, (1650 - 150) / 15);
    EXPECT_EQ(t.CellPaddingPx, 2);
    EXPECT_EQ(t.LeftIndentPx, 7);
    EXPECT_EQ(Grid(t), (std::vector<Strings>{{"x"}}));
    // A "*" outside a row definition is plain text.
    EXPECT_EQ(Para(*doc, 1).Text, "a*b");
}

TEST(TableReader, LineInCellDoesNothingAndParSplitsCellParagraphs) {
    auto doc = Read(
        "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\line b\\par c\\cell\\cell\\row}");
    const TRtfTable& t = TableAt(*doc, 0);
    // \line adds nothing to the cell, so "a" and "b" run together, while \par starts the second
    // paragraph "c"; the second cell is empty.
    EXPECT_EQ(Grid(t), (std::vector<Strings>{{"ab|c", ""}}));
    // The whole table is a single block of the document.
    EXPECT_EQ(doc->Count(), 1u);
}

// The text of merged cells gathers, top to bottom, in the cell the chain
// starts from; a chain that starts with a merged cell keeps its text there
// without a span.
TEST(TableReader, MergedCellsGatherTheirTextTopToBottom) {
    // Builds a two-cell row whose first cell takes the given merge control word before its cellx.
    const auto row = [](const char* merge, const char* left, const char* right) {
        return std::string("\\trowd") + merge + "\\cellx1000\\cellx2000\\pard\\intbl " + left +
               "\\cell " + right + "\\cell\\row";
    };
    auto doc = Read("{\\rtf1" + row("\\clvmgf", "top", "a") + row("\\clvmrg", "mid", "b") +
                    row("\\clvmrg", "", "c") + row("\\clvmrg", "low", "d") + "\\pard x" +
                    row("\\clvmrg", "p", "e") + row("\\clvmrg", "q", "f") + "}");
    const TRtfTable& t = TableAt(*doc, 0);
    // The empty third row adds nothing to the head, because CellText adds no separator for empty
    // text.
    EXPECT_EQ(Grid(t),
              (std::vector<Strings>{{"top|mid|low", "a"}, {"_", "b"}, {"_", "c"}, {"_", "d"}}));
    EXPECT_EQ((*t.Rows[0])[0].RowSpan, 4);
    // Index 2 is the second table, since index 1 is the "x" paragraph.
    const TRtfTable& orphan = TableAt(*doc, 2);
    EXPECT_EQ(orphan.Rows[0]->Cells.size(), 2u);
    EXPECT_EQ(CellText((*orphan.Rows[0])[0]), "p|q");
    EXPECT_EQ((*orphan.Rows[0])[0].RowSpan, 1);
}

// A row whose only cell joins a chain without a span has nothing left to
// show; it goes, and its text stays with the chain's head.
TEST(TableReader, ARowLeftEmptyByMergingIsDropped) {
    auto doc = Read("{\\rtf1\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl p\\cell a\\cell\\row"
                    "\\trowd\\clvmrg\\cellx1000\\pard\\intbl q\\cell\\row"
                    "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row}");
    const TRtfTable& t = TableAt(*doc, 0);
    // The second row had only a merged cell, so it is gone and its "q" has joined "p".
    EXPECT_EQ(Grid(t), (std::vector<Strings>{{"p|q", "a"}, {"c", "d"}}));
    EXPECT_EQ((*t.Rows[0])[0].RowSpan, 1);
}

TEST(TableReader, ARowWithoutCellsIsDropped) {
    auto doc = Read("{\\rtf1\\trowd\\pard\\intbl a\\cell\\row b}");
    // Without any cellx there is no table, and "a" is read as an ordinary paragraph.
    EXPECT_EQ(Texts(*doc), (Strings{"a", "b"}));
}

TEST(TableReader, VerticalMergeOverThreeRows) {
    const std::string rowDef = "\\trowd\\clvmgf\\cellx1000\\cellx2000";
    const std::string merged = "\\trowd\\clvmrg\\cellx1000\\cellx2000";
    auto doc =
        Read("{\\rtf1" + rowDef + "\\pard\\intbl top\\cell a\\cell\\row" + merged +
             "\\pard\\intbl\\cell b\\cell\\row" + merged + "\\pard\\intbl\\cell c\\cell\\row}");
    const TRtfTable& t = TableAt(*doc, 0);
    EXPECT_EQ((*t.Rows[0])[0].RowSpan, 3);
    EXPECT_EQ(Grid(t), (std::vector<Strings>{{"top", "a"}, {"_", "b"}, {"_", "c"}}));
    // A row-span placeholder keeps the right boundary of the cell it covers.
    EXPECT_EQ((*t.Rows[1])[0].RightBoundaryTwips, 1000);
    EXPECT_TRUE((*t.Rows[2])[0].IsRowSpanPlaceholder());
}

TEST(TableReader, RowDefinitionRepeatedBeforeRowRedefinesTheCells) {
    const std::string def = "\\trowd\\trrh300\\clbrdrt\\clbrdrb\\cellx1000\\clcbpat1\\cellx2000";
    auto doc = Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}" + def +
                    "\\pard\\intbl a\\cell b\\cell\\pard\\intbl{" + def + "\\row}\\pard z}");
    const TRtfTable& t = TableAt(*doc, 0);
    ASSERT_EQ(Grid(t), (std::vector<Strings>{{"a", "b"}}));
    EXPECT_TRUE((*t.Rows[0])[0].BorderTop);
    EXPECT_TRUE((*t.Rows[0])[0].BorderBottom);
    EXPECT_FALSE((*t.Rows[0])[0].BorderLeft);
    EXPECT_TRUE((*t.Rows[0])[1].Content.HasBackground);
    // clcbpat1 comes before the second cellx and picks colour-table entry 1, the red given by
    // red255 green0 blue0.
    EXPECT_EQ((*t.Rows[0])[1].Content.Background, RgbColor(255, 0, 0));
    EXPECT_EQ((*t.Rows[0])[0].SpecifiedHeight, 15);
    // The row keeps the raw trrh value in twips next to the cell's derived height.
    EXPECT_EQ(t.Rows[0]->RowHeightTwips, 300);
}

// A definition inside the row's text that adds cells: the text of the open
// cell stays in it, and the cells after it take the text that follows.
TEST(TableReader, RowDefinitionAddingCellsInsideACellKeepsItsText) {
    auto doc = Read("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\trowd\\cellx1000\\cellx2000"
                    "\\cellx3000\\cellx4000\\cellx5000 b\\cell c\\cell d\\cell\\row}");
    // The text after the new definition continues the open first cell, giving "ab", and the two
    // cells that get no text stay empty.
    EXPECT_EQ(Grid(TableAt(*doc, 0)), (std::vector<Strings>{{"ab", "c", "d", "", ""}}));
}

TEST(TableReader, IntblWithoutDefinitionRepeatsTheLastRow) {
    auto doc = Read("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
                    "\\pard\\intbl c\\cell d\\cell\\row}");
    // Without a new trowd, the \intbl row reuses the previous row's cell edges.
    EXPECT_EQ(Grid(TableAt(*doc, 0)), (std::vector<Strings>{{"a", "b"}, {"c", "d"}}));
}

TEST(TableReader, UnfinishedTableAtTheEndIsKept) {
    auto doc = Read("{\\rtf1 x\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b}");
    ASSERT_EQ(Texts(*doc), (Strings{"x", "<table>"}));
    // The table is kept at the end of the input even though it has no \row and its last cell has
    // no \cell.
    EXPECT_EQ(Grid(TableAt(*doc, 1)), (std::vector<Strings>{{"a", "b"}}));
}

TEST(TableReader, TextAfterRowWithoutPardIsOutsideTheTable) {
    auto doc = Read("{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row after}");
    // \row ends the table even without \pard, so "after" becomes its own paragraph.
    EXPECT_EQ(Texts(*doc), (Strings{"<table>", "after"}));
}

TEST(TableReader, WideTablesAreReadButNotCompleted) {
    std::string rtf = "{\\rtf1\\trowd";
    for (int i = 1; i <= 60; ++i)
        rtf += "\\cellx" + std::to_string(i * 200);
    rtf += "\\pard\\intbl";
    for (int i = 1; i <= 60; ++i)
        rtf += " c\\cell";
    rtf += "\\row}";
    auto doc = Read(rtf);
    const TRtfTable& t = TableAt(*doc, 0);
    // Sixty columns go over the limit TooManyColumns checks, yet every cell of the row is still
    // read.
    EXPECT_TRUE(t.TooManyColumns());
    EXPECT_EQ(t.Rows[0]->Count(), 60u);
}

TEST(TableReader, ManyDistinctBoundariesStayFast) {
    // 20,000 rows of one cell each at its own boundary: the column walk must
    // not be quadratic.
    std::string rtf = "{\\rtf1";
    for (int i = 1; i <= 20000; ++i)
        rtf += "\\trowd\\cellx" + std::to_string(i % 30000 * 100 % 32000 + 90) +
               "\\intbl x\\cell\\row";
    rtf += "}";
    auto doc = Read(rtf);
    const TRtfTable& t = TableAt(*doc, 0);
    // With no \pard between rows, all 20000 rows stay in one table.
    EXPECT_EQ(t.Rows.size(), 20000u);
}

// Cells whose paragraphs have equal runs share one array of runs; a cell in
// another font has its own, and changing a shared one changes only its cell.
TEST(TableReader, CellsWithEqualRunsShareThem) {
    auto doc = Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\trowd\\cellx1000\\cellx2000"
                    "\\cellx3000\\pard\\intbl a\\cell b\\cell\\fs28 c\\cell\\row}");
    const TRtfTable& t = TableAt(*doc, 0);
    // The const_cast lets the test change one shared run array through a reader-built paragraph.
    auto& a = const_cast<TSection&>(Para((*t.Rows[0])[0].Content, 0));
    const TSection& b = Para((*t.Rows[0])[1].Content, 0);
    const TSection& c = Para((*t.Rows[0])[2].Content, 0);
    EXPECT_TRUE(a.Fonts.SharesArrayWith(b.Fonts));
    EXPECT_FALSE(c.Fonts.SharesArrayWith(b.Fonts));
    EXPECT_EQ(c.Fonts[0].Font.SizeHalfPoints, 28);
    // Changing a's runs gives a its own copy, so b, which shared the array, keeps size 20.
    a.ApplyRun(0, 1, c.Fonts[0].Font, "");
    EXPECT_EQ(a.Fonts[0].Font.SizeHalfPoints, 28);
    EXPECT_EQ(b.Fonts[0].Font.SizeHalfPoints, 20);
}

} // namespace
} // namespace kvelo::test
