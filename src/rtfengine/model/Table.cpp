/*
 * Deep-copies tables and turns spanning cells into a regular grid of placeholder cells.
 * CompleteGrid runs the steps in order. It measures the width with spans counted, stops when that
 * width exceeds kMaxTableColumns, adds column-span placeholders after each wide cell, then adds
 * row-span placeholders into the rows below, and sets ColumnCount from the widest row. Clone
 * copies the table, each row and each cell, and each cell's content goes through TCell::CloneInto.
 */
#include "rtfengine/model/Table.h"

#include <algorithm>

namespace kvelo {

// Copies every property except content. The cell background lives in Content, so it is copied
// field by field without the blocks.
void TCellObj::CopyPropertiesFrom(const TCellObj& other) {
    ColSpan = other.ColSpan;
    RowSpan = other.RowSpan;
    MergeMarker = other.MergeMarker;
    SpecifiedHeight = other.SpecifiedHeight;
    VAlign = other.VAlign;
    SpecifiedWidthPx = other.SpecifiedWidthPx;
    WidthIsPercent = other.WidthIsPercent;
    BorderTop = other.BorderTop;
    BorderLeft = other.BorderLeft;
    BorderRight = other.BorderRight;
    BorderBottom = other.BorderBottom;
    Content.HasBackground = other.Content.HasBackground;
    Content.Background = other.Content.Background;
    RightBoundaryTwips = other.RightBoundaryTwips;
    InSpannedColumn = other.InSpannedColumn;
}

TCellObj TCellObj::Clone() const {
    TCellObj copy;
    copy.CopyPropertiesFrom(*this);
    Content.CloneInto(copy.Content);
    return copy;
}

std::unique_ptr<TCellList> TCellList::Clone() const {
    auto copy = std::make_unique<TCellList>();
    copy->RowHeightTwips = RowHeightTwips;
    copy->GapTwips = GapTwips;
    copy->LeftEdgeTwips = LeftEdgeTwips;
    copy->Cells.reserve(Cells.size());
    for (const auto& cell : Cells)
        copy->Cells.push_back(cell.Clone());
    return copy;
}

std::unique_ptr<TSectionBase> TRtfTable::Clone() const {
    auto copy = std::make_unique<TRtfTable>();
    CopyBaseTo(*copy);
    for (const auto& row : Rows)
        copy->Rows.push_back(row->Clone());
    copy->GridComplete = GridComplete;
    copy->Border = Border;
    copy->CaptionOnTop = CaptionOnTop;
    copy->Alignment = Alignment;
    copy->ColumnCount = ColumnCount;
    copy->SpecifiedWidth = SpecifiedWidth;
    copy->DefinedWidthPx = DefinedWidthPx;
    copy->WidthIsPercent = WidthIsPercent;
    copy->CellPaddingPx = CellPaddingPx;
    copy->CellSpacingPx = CellSpacingPx;
    copy->LeftIndentPx = LeftIndentPx;
    copy->HasBackground = HasBackground;
    copy->Background = Background;
    return copy;
}

// Placeholders have no content, so only content cells add to the length.
int32_t TRtfTable::Length() const {
    int32_t total = 0;
    ForEachContentCell([&](const TCellObj& cell) { total += cell.Content.TotalLength(); });
    return total;
}

namespace {

TCellObj MakePlaceholder(int32_t rowSpan, int32_t rightBoundaryTwips, bool inSpannedColumn) {
    TCellObj cell;
    // ColSpan 0 makes IsPlaceholder true; a rowSpan of 0 also makes the cell a row-span
    // placeholder.
    cell.ColSpan = 0;
    cell.RowSpan = rowSpan;
    cell.RightBoundaryTwips = rightBoundaryTwips;
    cell.InSpannedColumn = inSpannedColumn;
    return cell;
}

size_t WidestRow(const std::vector<std::unique_ptr<TCellList>>& rows) {
    size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, row->Cells.size());
    return widest;
}

} // namespace

// Width of the widest row once every cell of span n has n - 1 placeholders.
int32_t TRtfTable::ColumnSpanWidth() const {
    // Sums in 64 bits and clamps to INT32_MAX, so huge spans cannot overflow. A ColSpan below 1
    // counts as 1, and spans 2, 1 and 3 give 6.
    int64_t widest = 0;
    for (const auto& row : Rows) {
        int64_t width = 0;
        for (const auto& cell : row->Cells)
            width += std::max<int32_t>(cell.ColSpan, 1);
        widest = std::max(widest, width);
    }
    return static_cast<int32_t>(std::min<int64_t>(widest, INT32_MAX));
}

void TRtfTable::InsertColumnSpanPlaceholders() {
    for (auto& row : Rows) {
        std::vector<TCellObj> cells;
        for (auto& cell : row->Cells) {
            // Span and row span are read before the cell is moved. Each column placeholder keeps
            // the row span, so the row pass also covers the spanned columns, marked
            // InSpannedColumn: a 2x3 cell gives a cell and a placeholder, then two row
            // placeholders in each of the next two rows.
            const int32_t span = cell.ColSpan;
            const int32_t rowSpan = cell.RowSpan;
            cells.push_back(std::move(cell));
            for (int32_t k = 1; k < span; ++k)
                cells.push_back(MakePlaceholder(rowSpan, 0, true));
        }
        row->Cells = std::move(cells);
    }
}

// For each cell spanning n rows, one row-span placeholder at the same column
// index in each of the next n - 1 rows (appended to shorter rows). Stops once a
// row gets wider than the widest table that can be laid out.
void TRtfTable::InsertRowSpanPlaceholders() {
    const size_t rowCount = Rows.size();
    // The widest row is measured again on each pass because insertions widen rows. Columns go left
    // to right, so the cells an insert shifts right are visited on later passes.
    for (size_t col = 0; col < WidestRow(Rows); ++col) {
        for (size_t r = 0; r < rowCount; ++r) {
            auto& cells = Rows[r]->Cells;
            if (col >= cells.size()) continue;
            TCellObj& cell = cells[col];
            const auto rowsLeft = static_cast<int32_t>(rowCount - r);
            // A span past the last row is cut: RowSpan 5 at row index 8 of 10 rows becomes 2.
            if (cell.RowSpan > rowsLeft) cell.RowSpan = rowsLeft;
            // Row placeholders have RowSpan 0, so when a later pass reaches them this loop adds
            // nothing.
            for (int32_t k = 1; k < cell.RowSpan; ++k) {
                auto& target = Rows[r + static_cast<size_t>(k)]->Cells;
                auto placeholder =
                    MakePlaceholder(0, cell.RightBoundaryTwips, cell.InSpannedColumn);
                if (col < target.size())
                    target.insert(target.begin() + static_cast<std::ptrdiff_t>(col),
                                  std::move(placeholder));
                else
                    target.push_back(std::move(placeholder));
                // Stops with the grid only partly filled; CompleteGrid then finds the new width
                // too large and leaves GridComplete false.
                if (target.size() > static_cast<size_t>(kMaxTableColumns)) return;
            }
        }
    }
}

void TRtfTable::CompleteGrid() {
    if (GridComplete) return;
    ColumnCount = ColumnSpanWidth();
    // The check comes before any insertion, so a table that is too wide stays untouched and
    // ColumnCount gives its spanned width.
    if (TooManyColumns()) return;
    InsertColumnSpanPlaceholders();
    InsertRowSpanPlaceholders();
    ColumnCount = static_cast<int32_t>(WidestRow(Rows));
    GridComplete = !TooManyColumns();
}

} // namespace kvelo
