// Table layout: spans, merged rows, column widths, short rows, too many columns.
#include "LayoutTestSupport.h"

#include "rtfengine/layout/LayoutError.h"
#include "rtfengine/layout/TableGeometry.h"
#include "rtfengine/layout/TableLayout.h"
#include "rtfengine/reader/RtfReader.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kvelo::layout {
namespace {

using namespace testing;

// Describes one cell for makeTable. With the defaults it is a one-paragraph "x" cell spanning one
// row and one column, with no specified height and no borders.
struct CellSpec {
    std::vector<std::string> paragraphs{"x"};
    int columnSpan = 1;
    int rowSpan = 1;
    int specifiedHeight = 0;
    bool borders = false;
};

// A table the way the reader leaves it: spans set, grid not yet completed.
std::unique_ptr<TRtfTable> makeTable(const std::vector<std::vector<CellSpec>>& rows,
                                     int paddingPx = 2) {
    // Zero spacing with a 100 percent width makes the grid exactly as wide as the box. The test at
    // 67 checks this with 600 px.
    auto table = std::make_unique<TRtfTable>();
    table->CellPaddingPx = paddingPx;
    table->CellSpacingPx = 0;
    table->SpecifiedWidth = 100;
    table->WidthIsPercent = true;
    table->Alignment = TAlignment::Center;
    for (const auto& rowSpec : rows) {
        auto row = std::make_unique<TCellList>();
        for (const CellSpec& spec : rowSpec) {
            TCellObj cell;
            cell.ColSpan = spec.columnSpan;
            cell.RowSpan = spec.rowSpan;
            cell.SpecifiedHeight = spec.specifiedHeight;
            // One flag sets all four sides. A test that needs a single side sets it afterwards on
            // the returned table, as at 194.
            cell.BorderTop = cell.BorderLeft = cell.BorderRight = cell.BorderBottom =
                spec.borders;
            for (const std::string& text : spec.paragraphs)
                cell.Content.Add(makeParagraph({text}));
            row->Cells.push_back(std::move(cell));
        }
        table->Rows.push_back(std::move(row));
    }
    return table;
}

// The dynamic_cast on a reference throws std::bad_cast when block i is not a table, so a wrong
// index fails the test instead of reading another block type.
const TableLayout& tableAt(const LaidOutDocument& d, std::size_t i) {
    return dynamic_cast<const TableLayout&>(d.layout.flow().block(i));
}

// The first row holds one cell spanning both columns and the second row two plain cells, so
// cells() lists three entries. The spanning cell's width is the sum of both column widths, and the
// entry right after it already belongs to row 1.
TEST(Tables, ACellSpanningBothColumnsLeavesAPlaceholderThatIsNotDrawn) {
    LaidOutDocument d(600);
    // The innermost braces build one CellSpec with paragraphs {"wide"} and columnSpan 2. The
    // second row gets two default-span cells.
    d.doc.Add(makeTable({{{{"wide"}, 2}}, {{{"a"}}, {{"b"}}}}));
    const TableLayout& t = tableAt(d, 0);
    ASSERT_EQ(t.columnWidthsPx().size(), 2u);
    ASSERT_EQ(t.cells().size(), 3u);
    EXPECT_EQ(t.cells()[0].widthPx, t.columnWidthsPx()[0] + t.columnWidthsPx()[1]);
    EXPECT_EQ(t.cells()[1].row, 1);
    EXPECT_EQ(t.gridWidthPx(), 600); // full width, no spacing
}

TEST(Tables, ACellMergedOverThreeRowsSharesItsExtraHeightWithTheRemainderLast) {
    LaidOutDocument d(600);
    // The tall cell has ten paragraphs, column span 1 and row span 3. The fixed cell asks for a
    // height of 30.
    CellSpec tall{std::vector<std::string>(10, "line"), 1, 3};
    CellSpec fixed{{"x"}, 1, 1, 30};
    // Rows 1 and 2 each give one default cell. Column 0 is taken by the merged cell, so these
    // cells land in column 1, as the checks at 81–82 show.
    d.doc.Add(makeTable({{tall, fixed}, {CellSpec{}}, {CellSpec{}}}));
    const TableLayout& t = tableAt(d, 0);
    // Cell extra 2 x 2 + 0 - 1 = 3. Row needs 31 (height 30 - 4 + 2 + 3), 21, 21;
    // the merged cell needs 10 x 18 + 3 = 183: 110 more, 36 each and 2 to the last.
    EXPECT_EQ(t.rowHeightsPx(), (std::vector<int>{31 + 36, 21 + 36, 21 + 38}));
    // The three row heights 67 + 57 + 59 add up to 183, which is exactly the merged cell's height
    // and the table's.
    EXPECT_EQ(t.cells()[0].heightPx, 183);
    EXPECT_EQ(t.heightPx(), 183);
    EXPECT_EQ(t.cells()[2].row, 1); // the second row's own cell follows the placeholder
    EXPECT_EQ(t.cells()[2].column, 1);
}

// ColumnNeeds reads as per-column minimums {100, 50}, maximums {300, 50} and percent shares. At
// 600 px the 450 px over the minimums goes by room to grow, 200 : 0, so all of it goes to column
// 0.
TEST(TableWidths, FullWidthTableGrowsColumnsByTheirRoom) {
    const ColumnNeeds needs{{100, 50}, {300, 50}, {0, 0}};
    EXPECT_EQ(columnWidths(needs, 600, true), (std::vector<int>{550, 50}));
}

// Neither column can grow, so the 150 px left over the minimums is split evenly, 75 each: 100+75
// and 50+75.
TEST(TableWidths, ColumnsWithoutRoomToGrowShareEqually) {
    const ColumnNeeds needs{{100, 50}, {100, 50}, {0, 0}};
    EXPECT_EQ(columnWidths(needs, 300, true), (std::vector<int>{175, 125}));
}

// The minimums add up to 700, which exceeds 600. Nothing is shrunk, and the columns stay at their
// minimums.
TEST(TableWidths, MinimumsWiderThanTheTableAreKept) {
    const ColumnNeeds needs{{400, 300}, {500, 300}, {0, 0}};
    EXPECT_EQ(columnWidths(needs, 600, true), (std::vector<int>{400, 300}));
}

// At 400 px, shares of 25 and 75 percent give 100 and 300. Shares adding up to 160 percent are
// scaled back to fit 100 px.
TEST(TableWidths, PercentColumnsTakeTheirShareAndGiveBackWhenTooWide) {
    EXPECT_EQ(columnWidths({{10, 10}, {10, 10}, {25, 75}}, 400, true),
              (std::vector<int>{100, 300}));
    EXPECT_EQ(columnWidths({{10, 10}, {10, 10}, {80, 80}}, 100, true), (std::vector<int>{50, 50}));
    EXPECT_EQ(columnWidths({{10, 60}, {10, 60}, {80, 80}}, 100, true),
              (std::vector<int>{40, 60})); // pinned at its minimum, the first takes the rest
}

// Without a specified width, the 300 px box leaves 150 over the minimums, and it all goes to
// column 0 (100+150). A 900 px box stops each column at its maximum instead of filling the box.
TEST(TableWidths, WithoutASpecifiedWidthColumnsShareBetweenMinAndMax) {
    const ColumnNeeds needs{{100, 50}, {300, 50}, {0, 0}};
    EXPECT_EQ(columnWidths(needs, 300, false), (std::vector<int>{250, 50}));
    EXPECT_EQ(columnWidths(needs, 900, false), (std::vector<int>{300, 50}));
}

// A need of 80 over columns 10 and 30 keeps their 1:3 proportion. All-zero columns still receive
// the whole need. Spreading 40 over rows of 10 adds 10, 3 per row with the remainder of 1 on the
// last row.
TEST(TableWidths, SpreadingSpanNeeds) {
    std::vector<int> columns{10, 30};
    spreadProportionally(columns, 0, 2, 80);
    EXPECT_EQ(columns, (std::vector<int>{20, 60}));
    std::vector<int> empty{0, 0, 0};
    spreadProportionally(empty, 0, 3, 10);
    EXPECT_EQ(empty[0] + empty[1] + empty[2], 10);
    std::vector<int> rows{10, 10, 10};
    spreadOverRows(rows, 0, 3, 40);
    EXPECT_EQ(rows, (std::vector<int>{13, 13, 14}));
    // The span from row 1 is cut to rows 1–2, which already hold 27, so a need of 1 adds nothing.
    spreadOverRows(rows, 1, 5, 1); // spans past the end are cut, small needs change nothing
    EXPECT_EQ(rows, (std::vector<int>{13, 13, 14}));
}

QImage render(DocumentLayout& layout, QSize size) {
    // A white RGB32 image lets tests compare single pixels against qRgb values.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.paint(painter, image.rect(), {0, 0});
    return image;
}

// Column widths laid out for a two-row table read from RTF; a "*" after the
// first row's definition makes it a pixel-width table.
std::vector<int> columnsOfReadTable(bool pixelWidth, int boxPx) {
    LaidOutDocument d(boxPx);
    const std::string definition = "\\trowd\\cellx1500\\cellx7500\\cellx9000";
    const std::string cells = "\\pard\\intbl \xD1\xF7\xB8\xF2\\cell a long description of the "
                              "item\\cell \xD1\xF3\xEC\xEC\xE0\\cell\\row ";
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0 " + definition +
                            (pixelWidth ? "*" : "") + cells + definition + cells + "}";
    // Parsing into d.doc lets LaidOutDocument lay out the result before tableAt reads it.
    RtfParseBytes(d.doc, rtf.data(), rtf.size());
    return tableAt(d, 0).columnWidthsPx();
}

// "Счёт" and "Сумма" keep the room their \cellx give them instead of
// shrinking to their word: columns take the document's shares of the width
// (1500 : 6000 : 1500 twips), scaled to the box in a full-width table and
// scaled down to it in a pixel-width table that is wider than the box.
TEST(TableWidths, ColumnsKeepTheSharesTheDocumentDefines) {
    for (int box : {600, 1200}) {
        const std::vector<int> columns = columnsOfReadTable(false, box);
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[0] + columns[1] + columns[2], box);
        // 1500 of 9000 twips is one sixth, so a 600 px box gives about 100, 400 and 100.
        EXPECT_NEAR(columns[0], box / 6, 4) << box;
        EXPECT_NEAR(columns[1], box * 4 / 6, 8) << box;
        EXPECT_NEAR(columns[2], box / 6, 4) << box;
    }
    // 9000 twips is 600 px at 15 twips per pixel (1440 per inch at 96 dpi). A 300 px box scales
    // that down by half, giving the middle column about 6000/9000 × 300 = 200.
    const std::vector<int> scaledDown = columnsOfReadTable(true, 300);
    EXPECT_EQ(scaledDown[0] + scaledDown[1] + scaledDown[2], 300);
    EXPECT_NEAR(scaledDown[1], 200, 10);
    const std::vector<int> kept = columnsOfReadTable(true, 1200);
    // In a 1200 px box the pixel-width table keeps its own 600 px instead of growing.
    EXPECT_EQ(kept[0] + kept[1] + kept[2], 600);
}

TEST(Tables, AShortRowLeavesTheRestInTheTableBackground) {
    LaidOutDocument d(200);
    // The second row has only the left cell, so the right part of row 1 has no cell of its own.
    auto table = makeTable({{{{"a"}}, {{"b"}}}, {{{"c"}}}});
    table->HasBackground = true;
    table->Background = RgbColor(255, 0, 0);
    d.doc.Add(std::move(table));
    const TableLayout& t = tableAt(d, 0);
    const QImage image = render(d.layout, {200, 100});
    const int rightColumnX = t.columnWidthsPx()[0] + t.columnWidthsPx()[1] / 2;
    const int secondRowY = t.rowHeightsPx()[0] + t.rowHeightsPx()[1] / 2;
    // Red shows only where row 1 has no cell. The first row's right column at y = 2 stays white.
    EXPECT_EQ(image.pixel(rightColumnX, secondRowY), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(rightColumnX, 2), qRgb(255, 255, 255));

    // A view scrolled into the second row paints that row's background too.
    QImage scrolled(200, 100, QImage::Format_RGB32);
    scrolled.fill(Qt::white);
    QPainter painter(&scrolled);
    // The paint rect starts in the middle of row 1, so painting must still include a row whose top
    // lies above the rect.
    d.layout.paint(painter, QRect(0, secondRowY, 200, 100 - secondRowY), {0, 0});
    painter.end();
    EXPECT_EQ(scrolled.pixel(rightColumnX, secondRowY), qRgb(255, 0, 0));
}

TEST(Tables, BordersAreDrawnOnlyOnTheSidesNamed) {
    LaidOutDocument d(200);
    auto table = makeTable({{{{"a"}}}});
    table->Rows[0]->Cells[0].BorderTop = true;
    d.doc.Add(std::move(table));
    const QImage image = render(d.layout, {200, 60});
    // Only the top side is black. Pixel (0, 10) on the left edge stays white.
    EXPECT_EQ(image.pixel(100, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 10), qRgb(255, 255, 255));
}

TEST(Tables, TooManyColumnsDropTheTableInAFullLayoutAndKeepTheRest) {
    FontCache fonts;
    TSectionList doc;
    doc.Add(makeParagraph({"before"}));
    // One row of 51 default cells is one column past the limit the next test accepts.
    doc.Add(makeTable({std::vector<CellSpec>(51)}));
    doc.Add(makeParagraph({"after"}));
    DocumentLayout layout(doc, fonts);
    std::vector<std::string> errors;
    layout.setBlockErrorHandler([&](const std::string& m) { errors.push_back(m); });
    // Relayout reports the error through the handler and drops the table, leaving two blocks.
    // "after" then sits one line below "before".
    layout.relayout(600);
    EXPECT_EQ(errors, std::vector<std::string>{"Table has too many Columns"});
    ASSERT_EQ(layout.flow().blockCount(), 2u);
    EXPECT_EQ(layout.flow().block(1).topPx(), kMonoLinePx);
    EXPECT_EQ(layout.heightPx(), 2 * kMonoLinePx);
}

TEST(Tables, FiftyColumnsAreLaidOut) {
    LaidOutDocument d(2000);
    // 50 columns is the largest count shown to be laid out.
    d.doc.Add(makeTable({std::vector<CellSpec>(50)}));
    EXPECT_EQ(tableAt(d, 0).columnWidthsPx().size(), 50u);
}

TEST(Tables, ContentIsAlignedVerticallyInItsCell) {
    LaidOutDocument d(600);
    // Cell 0 holds three lines, while cells 1 and 2 hold one line each in the same row.
    auto table = makeTable({{{{"a", "b", "c"}}, {{"x"}}, {{"y"}}}});
    table->Rows[0]->Cells[1].VAlign = TCellVAlign::Center;
    table->Rows[0]->Cells[2].VAlign = TCellVAlign::Bottom;
    d.doc.Add(std::move(table));
    const auto& cells = tableAt(d, 0).cells();
    EXPECT_EQ(cells[0].contentOffsetPx, 0);
    // Centring leaves (3 − 1) / 2 = 1 spare line above. Bottom alignment leaves both spare lines,
    // 2 × kMonoLinePx.
    EXPECT_EQ(cells[1].contentOffsetPx, kMonoLinePx);
    EXPECT_EQ(cells[2].contentOffsetPx, 2 * kMonoLinePx);
}

// Painting and hit tests start at the rows they reach; a cell merged from a
// row above still counts there.
TEST(Tables, RowsBelowAMergedCellStillReachIt) {
    LaidOutDocument d(200);
    CellSpec merged{{"m0", "m1", "m2"}, 1, 3};
    d.doc.Add(makeTable({{merged, CellSpec{{"r0"}}}, {CellSpec{{"r1"}}}, {CellSpec{{"r2"}}}}));
    const TableLayout& t = tableAt(d, 0);
    ASSERT_EQ(t.rowHeightsPx().size(), 3u);
    const int rowTwoTop = t.rowHeightsPx()[0] + t.rowHeightsPx()[1];
    // With 18 px lines, contentY + 2 × 18 + 9 is the middle of the third line, "m2". The assert
    // below checks that this point falls inside row 2, not the merged cell's own row 0.
    const QPoint inThirdLine(t.cells()[0].contentXPx + 3, t.cells()[0].contentYPx + 2 * 18 + 9);
    ASSERT_GE(inThirdLine.y(), rowTwoTop);
    const int m2 = d.layout.findText(0, "m2", true);
    // The hit test must still find the merged cell from row 2, even though the cell starts in row
    // 0.
    EXPECT_EQ(d.layout.indexAt(inThirdLine), m2);

    QImage whole(200, t.heightPx(), QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter full(&whole);
    d.layout.paint(full, whole.rect(), {0, 0});
    full.end();
    const QRect lastRow(0, rowTwoTop, 200, t.heightPx() - rowTwoTop);
    QImage part(whole.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter clipped(&part);
    // The clipped paint of the last row must match the same region of a full paint, including the
    // part of the merged cell that reaches into it.
    clipped.setClipRect(lastRow);
    d.layout.paint(clipped, lastRow, {0, 0});
    clipped.end();
    EXPECT_EQ(part.copy(lastRow), whole.copy(lastRow));
}

TEST(Tables, HitTestsAndFindReachTheCells) {
    LaidOutDocument d(600);
    d.add({"intro"});
    d.doc.Add(makeTable({{{{"alpha"}}, {{"beta gamma"}}}}));
    const int beta = d.layout.findText(0, "gamma", true);
    // The intro paragraph occupies the first five indexes, so the match must lie past them, inside
    // the table.
    ASSERT_GT(beta, 5);
    EXPECT_EQ(d.layout.charAt(beta), 'g');
    QPoint p;
    ASSERT_TRUE(d.layout.pointOf(beta, p));
    EXPECT_GT(p.x(), tableAt(d, 1).columnWidthsPx()[0]); // in the second column
    // Mapping the character's point back, shifted by one pixel into its glyph, must give the same
    // index.
    EXPECT_EQ(d.layout.indexAt(p + QPoint(1, 1)), beta);
}

} // namespace
} // namespace kvelo::layout
