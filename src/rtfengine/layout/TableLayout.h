// The layout of a table: column widths from the cells' minimum and maximum
// widths, row heights from the laid-out cell contents (row spans included),
// placement in the box, painting of backgrounds, contents and borders, and
// hit tests passed on to the cells.
//
// A table keeps the geometry of its cells, not the layout of their contents:
// a content is laid out to measure it and again (at the same width, with the
// same result) when it is painted or hit, so a table of a million cells costs
// its geometry only. Painting and hit tests look at the rows they reach.
#pragma once

#include "rtfengine/layout/BlockLayout.h"
#include "rtfengine/layout/FlowLayout.h"
#include "rtfengine/layout/LayoutContext.h"
#include "rtfengine/model/Font.h"

#include <QColor>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvelo {
class TCell;
class TCellObj;
class TRtfTable;
} // namespace kvelo

namespace kvelo::layout {

class TableLayout : public BlockLayout {
public:
    static constexpr int kMinTableWidthPx = 20;

    // Completes the table's grid when the reader did not. A table with too
    // many columns fails in layout() with EProcessError. The fonts and
    // images of `ctx` must outlive the layout (cell contents are laid out
    // again when painted or hit).
    TableLayout(TRtfTable& table, const TCell& container, LayoutContext& ctx);

    int layout(LayoutContext& ctx, int yPx, IndentManager& indents) override;
    void paint(PaintContext& ctx, int originXPx, int originYPx) const override;
    WidthRangePx widthRange() const override;
    int widestNeedPx() const override { return xOffsetPx_ + outerWidthPx_; }

    int indexAt(int xPx, int yPx) const override;
    std::string_view linkAt(int xPx, int yPx) const override;
    bool pointOf(int index, QPoint& point) const override;
    int charAt(int index) const override;
    int findText(int fromIndex, const TextQuery& query) const override;

    // The geometry of a cell, in px (in the frame of the list holding the
    // table). A table keeps a small record per cell and works the box out
    // from the column widths and row heights when it is asked for.
    struct CellBox {
        TCellObj* cell = nullptr;
        int row = 0;
        int column = 0;
        int columnSpan = 1;
        int rowSpan = 1;
        int xPx = 0;             // left of the cell's columns
        int yPx = 0;             // top of its first row
        int widthPx = 0;         // sum of its columns
        int heightPx = 0;        // sum of its rows
        int contentOffsetPx = 0; // vertical alignment
        int contentXPx = 0;
        int contentYPx = 0;
        int contentWidthPx = 0; // the width the content is laid out at
        int contentHeightPx = 0;
        bool hasBackground = false;
        QColor background;

        QRect fillRect(int spacingPx) const;
    };
    const std::vector<int>& columnWidthsPx() const { return columnWidthsPx_; }
    const std::vector<int>& rowHeightsPx() const { return rowHeightsPx_; }
    std::size_t cellCount() const { return cells_.size(); }
    // Cell i, row by row, placeholders left out; i < cellCount().
    CellBox cellBox(std::size_t i) const;
    // Every cell's box (a copy of the whole grid: for inspection, not for walks).
    std::vector<CellBox> cells() const;
    int gridXPx() const { return gridXPx_; }
    int gridWidthPx() const { return gridWidthPx_; }
    int cellExtraPx() const;

    // The content of a cell laid out at its width: a new layout each time,
    // except for contents of many blocks (a cell merged over many rows),
    // whose layout is kept so a paint does not lay them out again.
    std::shared_ptr<const FlowLayout> contentLayout(const CellBox& box) const;

private:
    // What the table keeps of a cell: a million cells cost this much each.
    // The cell itself is found through the row and column (Rows[row]->Cells[column]).
    struct CellRecord {
        int32_t row = 0;
        int32_t rowSpan = 1;
        int32_t contentHeightPx = 0;
        int16_t column = 0; // fewer than kMaxTableColumns
        int16_t columnSpan = 1;
    };

    void collectCells();
    TCellObj& cellOf(const CellRecord& record) const;
    WidthRangePx contentWidthRange(TCellObj& cell) const;
    std::shared_ptr<const FlowLayout> contentLayoutAt(TCellObj& cell, int widthPx) const;
    int contentWidthPx(const CellRecord& record) const;
    void computeColumnNeeds();
    void indexRows();
    int rowAtY(int yPx) const;
    int rowBottomPx(int row) const;
    std::size_t firstCellReaching(int row) const;
    int tableWidthPx(int availablePx) const;
    void layoutRows();
    void placeGrid(int availablePx, int leftEdgePx);
    void collectUncoveredArea();
    void paintCell(PaintContext& ctx, const CellBox& box, int originXPx, int originYPx) const;
    std::optional<CellBox> cellAtPoint(int xPx, int yPx) const;
    std::optional<CellBox> cellHolding(int index) const;

    TRtfTable& table_;
    // The context cell contents are laid out with; a block of a cell that
    // cannot be laid out is left out without a report (it would come at
    // every paint).
    mutable LayoutContext contentCtx_;
    std::string error_;                       // set when the table cannot be laid out
    bool containerHasBackground_;             // cells without a background of their own take the
    TColor containerBackground_;              // one of the list holding the table
    std::vector<CellRecord> cells_;           // row by row, placeholders left out
    std::vector<std::size_t> firstCellOfRow_; // per row (and one past the last): index into cells_
    std::vector<int> spanStartRow_;           // per row: the first row whose cells reach it
    mutable std::unordered_map<const TCellObj*, std::shared_ptr<const FlowLayout>> keptContents_;
    std::vector<int> minPx_, maxPx_, percent_;
    std::vector<int> columnWidthsPx_;
    std::vector<int> columnLeftsPx_; // per column and one past the last, from the grid's left
    std::vector<int> rowHeightsPx_;
    std::vector<int> rowTopsPx_; // in the frame, one per row
    // Areas no cell covers, ordered by row: one list for the table, as most
    // rows of a large table have few or none.
    struct UncoveredRect {
        int row;
        QRect rect;
    };
    std::vector<UncoveredRect> uncovered_;
    int xOffsetPx_ = 0;
    int gridXPx_ = 0;
    int gridWidthPx_ = 0;
    int outerWidthPx_ = 0;
};

} // namespace kvelo::layout
