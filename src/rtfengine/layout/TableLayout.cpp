/*
 * Builds a table's geometry from the model table. The constructor completes the grid, keeps one
 * small record per cell and measures each column's narrowest, widest and percentage needs from the
 * cells' contents, with multi-column cells spread after all single columns. layout() then fixes
 * column widths, lays each cell's content out at its width to get row heights, places the grid in
 * the box and builds the row indexes and uncovered areas. That last group must run in that order,
 * since each step reads the vectors the previous one fills. Cell contents are laid out again
 * whenever they are needed; only cells of 32 or more blocks keep their layout.
 */
#include "rtfengine/layout/TableLayout.h"

#include "rtfengine/layout/LayoutContext.h"
#include "rtfengine/layout/LayoutError.h"
#include "rtfengine/layout/PaintContext.h"
#include "rtfengine/layout/TableGeometry.h"
#include "rtfengine/model/Table.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <numeric>

namespace kvelo::layout {
namespace {

QColor toQColor(TColor c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Sums `count` entries from `first`, cut at the vector's end; a range starting at or past the end
// gives 0. Example: v = {3, 4, 5}, first 1, count 5 gives end 3 and a sum of 9.
int sumOf(const std::vector<int>& v, int first, int count) {
    const int end = std::min<int>(first + count, static_cast<int>(v.size()));
    return first >= end ? 0 : std::accumulate(v.begin() + first, v.begin() + end, 0);
}

} // namespace

// QRect(QPoint, QPoint) takes inclusive corners, so the fill runs from xPx + spacing to xPx +
// widthPx itself. Example: widthPx 50, spacing 2 gives a rect 49 px wide.
QRect TableLayout::CellBox::fillRect(int spacingPx) const {
    return QRect(QPoint(xPx + spacingPx, yPx + spacingPx), QPoint(xPx + widthPx, yPx + heightPx));
}

TableLayout::TableLayout(TRtfTable& table, const TCell& container, LayoutContext& ctx)
    : BlockLayout(table), table_(table), contentCtx_(ctx),
      containerHasBackground_(container.HasBackground), containerBackground_(container.Background) {
    // The copied context is used for every later content layout, including those made during paint
    // and hit tests.
    contentCtx_.onBlockError = nullptr;
    // ColumnCount and the placeholder cells are only known once the grid is complete, and
    // collectCells reads both.
    if (!table_.GridComplete) table_.CompleteGrid();
    // No cells are collected, so the failure only shows when layout() throws.
    if (table_.TooManyColumns()) {
        error_ = "Table has too many Columns";
        return;
    }
    collectCells();
    computeColumnNeeds();
}

std::shared_ptr<const FlowLayout> TableLayout::contentLayout(const CellBox& box) const {
    return contentLayoutAt(*box.cell, box.contentWidthPx);
}

std::shared_ptr<const FlowLayout> TableLayout::contentLayoutAt(TCellObj& cell, int widthPx) const {
    constexpr std::size_t kKeptFromBlocks = 32;
    // Only large contents are kept; smaller ones cost a fresh layout per call. The cache key is
    // the cell alone, not the width, so layoutRows clears it whenever the widths may have changed.
    const bool keep = cell.Content.Count() >= kKeptFromBlocks;
    if (keep) {
        auto kept = keptContents_.find(&cell);
        if (kept != keptContents_.end()) return kept->second;
    }
    auto content = std::make_shared<FlowLayout>(cell.Content);
    content->layoutAll(contentCtx_, widthPx);
    if (keep) keptContents_[&cell] = content;
    return content;
}

WidthRangePx TableLayout::contentWidthRange(TCellObj& cell) const {
    // Preparing without a layout width is enough to get the narrowest and widest width of the
    // content.
    FlowLayout content(cell.Content);
    content.prepare(contentCtx_);
    return content.widthRange();
}

int TableLayout::cellExtraPx() const {
    // The space a cell takes beyond its content: padding on both sides plus the spacing, less one.
    // Example: padding 3, spacing 2 gives 7. contentWidthPx subtracts the same amount from a
    // cell's columns.
    return 2 * table_.CellPaddingPx + table_.CellSpacingPx - 1;
}

void TableLayout::collectCells() {
    const int columns = table_.ColumnCount;
    const int rows = static_cast<int>(table_.Rows.size());
    std::size_t count = 0;
    // A first count over the content cells lets cells_ be reserved once, which matters for very
    // large tables.
    table_.ForEachContentCell([&](const TCellObj&) { ++count; });
    cells_.reserve(count);
    for (int r = 0; r < rows; ++r) {
        const TCellList& row = *table_.Rows[r];
        // Cells past ColumnCount in a long row are dropped.
        for (int c = 0; c < static_cast<int>(row.Cells.size()) && c < columns; ++c) {
            const TCellObj& cell = row.Cells[c];
            if (cell.IsPlaceholder()) continue;
            CellRecord record;
            record.row = r;
            record.column = static_cast<int16_t>(c);
            // Spans are clamped to the columns and rows that remain, so column + span never passes
            // the grid. Example: 4 columns, a cell in column 3 with ColSpan 5 gets span 1.
            record.columnSpan = static_cast<int16_t>(std::clamp(cell.ColSpan, 1, columns - c));
            record.rowSpan = std::clamp(cell.RowSpan, 1, rows - r);
            // cells_ stays ordered by row and then column; indexRows, collectUncoveredArea and
            // paint rely on rows ascending.
            cells_.push_back(record);
        }
    }
}

TCellObj& TableLayout::cellOf(const CellRecord& record) const {
    return table_.Rows[static_cast<std::size_t>(record.row)]
        ->Cells[static_cast<std::size_t>(record.column)];
}

void TableLayout::computeColumnNeeds() {
    const std::size_t columns = static_cast<std::size_t>(std::max(0, table_.ColumnCount));
    minPx_.assign(columns, 0);
    maxPx_.assign(columns, 0);
    percent_.assign(columns, 0);
    // Each column's needs include this extra, so the needs are whole cell widths, not content
    // widths.
    const int extra = cellExtraPx();
    // Columns keep the shares of the table that the document's \cellx give
    // them, in full-width tables too (scaled to the box there); without them
    // a short word like a column head would shrink its column to the word.
    const int definedPx = table_.WidthIsPercent ? table_.DefinedWidthPx : table_.SpecifiedWidth;
    // Cells spanning columns are spread after all single columns are known;
    // only their width ranges are kept (a million-cell table has few of them).
    std::vector<std::pair<const CellRecord*, WidthRangePx>> spanning;
    for (const CellRecord& box : cells_) {
        // Every content is prepared once here; placeholders are absent from cells_, so only real
        // cells are measured.
        const WidthRangePx range = contentWidthRange(cellOf(box));
        if (box.columnSpan != 1) {
            spanning.emplace_back(&box, range);
            continue;
        }
        minPx_[box.column] = std::max(minPx_[box.column], range.narrowest + extra);
        maxPx_[box.column] = std::max(maxPx_[box.column], range.widest + extra);
        if (definedPx > 0 && cellOf(box).SpecifiedWidthPx > 0) {
            // The cell's share of the defined table width, in percent, computed in 64 bits.
            // Example: a 150 px cell in a 600 px table gives 25. Shares above 100 are capped.
            const auto share = int64_t{cellOf(box).SpecifiedWidthPx} * 100 / definedPx;
            const int p = static_cast<int>(std::min<int64_t>(100, share));
            percent_[box.column] = std::max(percent_[box.column], p);
        }
    }
    // Narrow spans go first, so a wider span is spread over columns whose needs already include
    // the narrower ones; the stable sort keeps row order among equal spans.
    std::stable_sort(spanning.begin(), spanning.end(), [](const auto& a, const auto& b) {
        return a.first->columnSpan < b.first->columnSpan;
    });
    for (const auto& [box, range] : spanning) {
        // The spanning cell's whole need, extra included, is handed to spreadProportionally over
        // its columns, for the minimum and the maximum separately.
        spreadProportionally(minPx_, box->column, box->columnSpan, range.narrowest + extra);
        spreadProportionally(maxPx_, box->column, box->columnSpan, range.widest + extra);
    }
}

int TableLayout::tableWidthPx(int availablePx) const {
    int width = availablePx;
    // A pixel width wider than the box is scaled down to the box.
    if (table_.SpecifiedWidth > 0)
        width = table_.WidthIsPercent ? availablePx * table_.SpecifiedWidth / 100
                                      : std::min(table_.SpecifiedWidth, availablePx);
    return std::max(width - table_.CellSpacingPx, kMinTableWidthPx);
}

void TableLayout::layoutRows() {
    const int pad = table_.CellPaddingPx;
    const int extra = cellExtraPx();
    rowHeightsPx_.assign(table_.Rows.size(), 0);
    // Clearing here makes every kept layout match the current column widths.
    keptContents_.clear(); // laid out again below at the new widths
    const auto measure = [&](CellRecord& box) {
        // The height is stored in the record, so cellBox can offer it without laying the content
        // out again.
        box.contentHeightPx = contentLayoutAt(cellOf(box), contentWidthPx(box))->heightPx();
        const int need =
            std::max(box.contentHeightPx, cellOf(box).SpecifiedHeight - 2 * pad + 2) + extra;
        if (box.rowSpan == 1)
            rowHeightsPx_[box.row] = std::max(rowHeightsPx_[box.row], need);
        else
            spreadOverRows(rowHeightsPx_, box.row, box.rowSpan, need);
    };
    // Pass by pass for row spans 1, 2, ...: one stable sort of the merged
    // cells instead of one walk over all cells per span, which a cell merged
    // over thousands of rows would make quadratic. Only merged cells are
    // sorted, so a table without them needs no list as long as itself.
    std::vector<CellRecord*> merged;
    // Single-row cells are measured first, so every row has its own height before spans are spread
    // over it.
    for (CellRecord& record : cells_) {
        if (record.rowSpan == 1)
            measure(record);
        else
            merged.push_back(&record);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const CellRecord* a, const CellRecord* b) {
        return a->rowSpan < b->rowSpan;
    });
    for (CellRecord* record : merged)
        measure(*record);
}

void TableLayout::placeGrid(int availablePx, int leftEdgePx) {
    xOffsetPx_ = 0;
    if (outerWidthPx_ < availablePx) {
        // Alignment only moves a table narrower than the box. Example: 600 px available and a 400
        // px table give an offset of 100 when centred and 200 when right-aligned.
        if (table_.Alignment == TAlignment::Center) xOffsetPx_ = (availablePx - outerWidthPx_) / 2;
        if (table_.Alignment == TAlignment::Right) xOffsetPx_ = availablePx - outerWidthPx_;
    }
    xOffsetPx_ += leftEdgePx;
    // As layout() sets the outer width equal to the grid width, this equals xOffsetPx_.
    gridXPx_ = xOffsetPx_ + (outerWidthPx_ - gridWidthPx_) / 2;

    rowTopsPx_.assign(rowHeightsPx_.size(), topPx_);
    // Row tops are running sums from the table's top. Example: heights 20 and 30 give tops topPx_
    // and topPx_ + 20.
    for (std::size_t r = 1; r < rowHeightsPx_.size(); ++r)
        rowTopsPx_[r] = rowTopsPx_[r - 1] + rowHeightsPx_[r - 1];
}

int TableLayout::rowBottomPx(int row) const {
    return rowTopsPx_[row] + rowHeightsPx_[row];
}

int TableLayout::contentWidthPx(const CellRecord& record) const {
    const int widthPx =
        columnLeftsPx_[record.column + record.columnSpan] - columnLeftsPx_[record.column];
    // The columns' width less cellExtraPx. Example: 100 px of columns, padding 3 and spacing 2
    // give 93.
    return widthPx - 2 * table_.CellPaddingPx - table_.CellSpacingPx + 1;
}

TableLayout::CellBox TableLayout::cellBox(std::size_t i) const {
    const CellRecord& record = cells_[i];
    TCellObj& cell = cellOf(record);
    CellBox box;
    box.cell = &cell;
    box.row = record.row;
    box.column = record.column;
    box.columnSpan = record.columnSpan;
    box.rowSpan = record.rowSpan;
    // A cell without its own background takes the one of the list that holds the table.
    box.hasBackground = cell.Content.HasBackground || containerHasBackground_;
    box.background =
        toQColor(cell.Content.HasBackground ? cell.Content.Background : containerBackground_);
    // Before layout() only identity and background are filled in; positions stay 0.
    if (rowTopsPx_.empty()) return box; // not laid out yet
    const int pad = table_.CellPaddingPx, spacing = table_.CellSpacingPx;
    box.xPx = gridXPx_ + columnLeftsPx_[record.column];
    box.yPx = rowTopsPx_[record.row];
    box.widthPx = columnLeftsPx_[record.column + record.columnSpan] - columnLeftsPx_[record.column];
    // Height runs from the first row's top to the bottom of the last row the span covers.
    box.heightPx = rowBottomPx(record.row + record.rowSpan - 1) - box.yPx;
    box.contentWidthPx = contentWidthPx(record);
    box.contentHeightPx = record.contentHeightPx;
    // Free height inside the cell. Example: height 60, content 30 and extra 7 leave 23; Center
    // then shifts the content by 11 and Bottom by 23.
    const int free = box.heightPx - box.contentHeightPx - cellExtraPx();
    box.contentOffsetPx = cell.VAlign == TCellVAlign::Center   ? free / 2
                          : cell.VAlign == TCellVAlign::Bottom ? free
                                                               : 0;
    // The content starts past the spacing and the padding, which matches the fill rect's start
    // plus the padding.
    box.contentXPx = box.xPx + spacing + pad;
    box.contentYPx = box.yPx + spacing + pad + box.contentOffsetPx;
    return box;
}

std::vector<TableLayout::CellBox> TableLayout::cells() const {
    std::vector<CellBox> boxes;
    boxes.reserve(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i)
        boxes.push_back(cellBox(i));
    return boxes;
}

// Per row, the parts of the row's band that no cell covers (the spacing and
// the end of short rows); painted in the table's background colour.
void TableLayout::collectUncoveredArea() {
    uncovered_.clear();
    // Without a table background nothing is painted there, so no areas are kept.
    if (!table_.HasBackground) return;
    const int spacing = table_.CellSpacingPx;
    std::vector<std::size_t> active; // cells reaching the row
    std::size_t next = 0;
    for (std::size_t r = 0; r < rowHeightsPx_.size(); ++r) {
        // Cells whose span ends above row r leave the active list.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](std::size_t i) {
                                        return cells_[i].row + cells_[i].rowSpan <= int(r);
                                    }),
                     active.end());
        // cells_ is ordered by row, so one cursor adds each row's cells exactly once.
        while (next < cells_.size() && cells_[next].row == int(r))
            active.push_back(next++);
        // The last band runs to the table's bottom, which includes the spacing after the last row.
        const int bottom = r + 1 < rowTopsPx_.size() ? rowTopsPx_[r + 1] : topPx_ + heightPx_;
        QRegion band(QRect(gridXPx_, rowTopsPx_[r], gridWidthPx_, bottom - rowTopsPx_[r]));
        for (std::size_t i : active)
            band -= QRegion(cellBox(i).fillRect(spacing));
        // Areas are appended row by row, so uncovered_ stays ordered by row, as paint's
        // lower_bound needs.
        for (const QRect& rect : band)
            uncovered_.push_back({static_cast<int>(r), rect});
    }
}

int TableLayout::layout(LayoutContext& /*ctx*/, int yPx, IndentManager& indents) {
    // The error found in the constructor is raised here, at the first layout.
    if (!error_.empty()) throw EProcessError(error_);
    topPx_ = yPx;
    const int leftPx = indents.leftEdge(yPx);
    const int availablePx = indents.rightEdge(yPx) - leftPx;
    // The needs, the target width and whether the table has a specified width go to columnWidths.
    columnWidthsPx_ = columnWidths({minPx_, maxPx_, percent_}, tableWidthPx(availablePx),
                                   table_.SpecifiedWidth > 0);
    columnLeftsPx_.assign(columnWidthsPx_.size() + 1, 0);
    // Column lefts are prefix sums. Example: widths 100 and 150 give lefts 0, 100 and 250.
    std::partial_sum(columnWidthsPx_.begin(), columnWidthsPx_.end(), columnLeftsPx_.begin() + 1);
    // The grid width adds the spacing once more, for the spacing after the last column.
    gridWidthPx_ = columnLeftsPx_.back() + table_.CellSpacingPx;
    outerWidthPx_ = gridWidthPx_;
    layoutRows();
    heightPx_ =
        sumOf(rowHeightsPx_, 0, static_cast<int>(rowHeightsPx_.size())) + table_.CellSpacingPx;
    // A table without cells takes no height at all.
    if (cells_.empty()) heightPx_ = 0;
    paintHeightPx_ = heightPx_;
    placeGrid(availablePx, leftPx);
    indexRows();
    collectUncoveredArea();
    return heightPx_;
}

// Where each row's cells start in cells_, and for each row the first row
// whose cells reach down to it (through row spans).
void TableLayout::indexRows() {
    const int rows = static_cast<int>(rowHeightsPx_.size());
    // One entry past the last row holds cells_.size(), so a row's cells end at firstCellOfRow_[row
    // + 1]. Example: cells in rows 0, 0 and 2 of three rows give 0, 2, 2, 3.
    firstCellOfRow_.assign(static_cast<std::size_t>(rows) + 1, cells_.size());
    std::size_t i = 0;
    for (int r = 0; r <= rows; ++r) {
        while (i < cells_.size() && cells_[i].row < r)
            ++i;
        firstCellOfRow_[r] = i;
    }
    spanStartRow_.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        spanStartRow_[r] = r;
    // Each row a span covers below its first row records the earliest such first row. Example: a
    // cell in row 1 spanning 3 rows sets rows 2 and 3 to 1.
    for (const CellRecord& box : cells_)
        for (int r = box.row + 1; r < box.row + box.rowSpan && r < rows; ++r)
            spanStartRow_[r] = std::min(spanStartRow_[r], box.row);
}

// The row whose band holds yPx (frame px), clamped to the table's rows.
int TableLayout::rowAtY(int yPx) const {
    // upper_bound finds the first row starting below yPx; the row before it holds yPx. A point
    // above the table gives row 0 and one below it the last row.
    auto after = std::upper_bound(rowTopsPx_.begin(), rowTopsPx_.end(), yPx);
    return std::max(0, static_cast<int>(after - rowTopsPx_.begin()) - 1);
}

// The first cell, in cells_ order, that may cover `row`.
std::size_t TableLayout::firstCellReaching(int row) const {
    // A row out of range gives cells_.size(), so loops starting from it do nothing.
    if (row < 0 || row >= static_cast<int>(spanStartRow_.size())) return cells_.size();
    return firstCellOfRow_[spanStartRow_[row]];
}

WidthRangePx TableLayout::widthRange() const {
    const int spacing = table_.CellSpacingPx;
    // The columns' needs summed, plus the spacing after the last column, as in layout().
    return {sumOf(minPx_, 0, int(minPx_.size())) + spacing,
            sumOf(maxPx_, 0, int(maxPx_.size())) + spacing};
}

} // namespace kvelo::layout
