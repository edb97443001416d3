// Painting and hit tests of a laid-out table.
#include "rtfengine/layout/PaintContext.h"
#include "rtfengine/layout/TableLayout.h"
#include "rtfengine/model/Blocks.h"
#include "rtfengine/model/Table.h"

#include <algorithm>

#include <QPainter>

namespace kvelo::layout {

// Paints one cell: its background fill, then its content laid out again at its width, then 1 px
// black borders on the edges of the fill rect.
void TableLayout::paintCell(PaintContext& ctx, const CellBox& box, int originXPx,
                            int originYPx) const {
    QPainter& p = *ctx.painter;
    const QRect rect = box.fillRect(table_.CellSpacingPx).translated(originXPx, originYPx);
    if (box.hasBackground) p.fillRect(rect, box.background);
    // The content's own paint receives the content's origin in the painter's frame.
    contentLayout(box)->paint(ctx, originXPx + box.contentXPx, originYPx + box.contentYPx);
    if (!table_.Border) return;
    const TCellObj& cell = *box.cell;
    // right() and bottom() are inclusive, hence the + 1 in each border's length.
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    if (cell.BorderTop) p.fillRect(QRect(l, t, r - l + 1, 1), Qt::black);
    if (cell.BorderRight) p.fillRect(QRect(r, t, 1, b - t + 1), Qt::black);
    if (cell.BorderBottom) p.fillRect(QRect(l, b, r - l + 1, 1), Qt::black);
    if (cell.BorderLeft) p.fillRect(QRect(l, t, 1, b - t + 1), Qt::black);
}

void TableLayout::paint(PaintContext& ctx, int originXPx, int originYPx) const {
    const int top = originYPx + topPx_;
    if (cells_.empty() || top > ctx.clip.bottom() || top + heightPx_ < ctx.clip.top()) return;
    if (ctx.page) {
        // A table starting at or past the page's end belongs to a later page.
        if (top >= ctx.page->endPx) return;
        // A table starting in the lower half of the page that would cross its end, but fits on one
        // page, is moved whole to the next page by ending this page at its top. Example: a page
        // 1000 px high starting at 0 and a table at 600. Taller tables, or tables starting higher,
        // are cut between rows by rowHidden.
        const bool lowerHalf = top > ctx.page->topPx + ctx.page->heightPx / 2;
        if (lowerHalf && top + heightPx_ > ctx.page->endPx && heightPx_ < ctx.page->heightPx) {
            ctx.page->endPx = top; // the whole table starts the next page
            return;
        }
    }
    const auto rowHidden = [&](int rowTopPx) {
        return rowTopPx > ctx.clip.bottom() || (ctx.page && rowTopPx >= ctx.page->endPx);
    };
    const QColor background(RedOf(table_.Background), GreenOf(table_.Background),
                            BlueOf(table_.Background));
    // The clip's top, in the table's frame, gives the first row that can show.
    const int firstRow = rowAtY(ctx.clip.top() - originYPx);
    // uncovered_ is ordered by row, so the binary search finds the first area of that row and the
    // loop stops at the first hidden row.
    auto area = std::lower_bound(uncovered_.begin(), uncovered_.end(), firstRow,
                                 [](const UncoveredRect& a, int row) { return a.row < row; });
    for (; area != uncovered_.end(); ++area) {
        if (rowHidden(originYPx + rowTopsPx_[area->row])) break;
        ctx.painter->fillRect(area->rect.translated(originXPx, originYPx), background);
    }
    // Starting at the first cell reaching firstRow includes cells merged down into it from rows
    // above; as cells_ is ordered by row, the first hidden row ends the loop.
    for (std::size_t i = firstCellReaching(firstRow); i < cells_.size(); ++i) {
        const CellBox box = cellBox(i);
        const int rowTop = originYPx + box.yPx;
        if (rowHidden(rowTop)) break;
        // Cells that end above the clip are skipped.
        if (rowTop + box.heightPx < ctx.clip.top()) continue;
        paintCell(ctx, box, originXPx, originYPx);
    }
}

namespace {

// The first hit at or after fromIndex in the paragraphs of `cell` (and of
// tables inside it), found in the model: no layout is needed to find text.
int findInContent(const TCell& cell, int fromIndex, const TextQuery& query) {
    for (const auto& block : cell.Blocks) {
        // Blocks that end at or before fromIndex are skipped.
        if (block->FirstIndex + block->Length() <= fromIndex) continue;
        if (block->IsParagraph()) {
            const auto& text = static_cast<const TSection&>(*block).Text;
            // findInText gets an offset into the paragraph and returns one; adding FirstIndex
            // turns it into a document index.
            const int hit = findInText(text, std::max(0, fromIndex - block->FirstIndex), query);
            if (hit >= 0) return block->FirstIndex + hit;
        } else if (block->Kind() == TBlockKind::Table) {
            int hit = -1;
            // Nested tables are searched cell by cell; the recursive call already returns document
            // indexes.
            static_cast<const TRtfTable&>(*block).ForEachContentCell([&](const TCellObj& c) {
                if (hit < 0) hit = findInContent(c.Content, fromIndex, query);
            });
            if (hit >= 0) return hit;
        }
    }
    return -1;
}

// Whether the content of `cell` holds document index `index` (its end
// included), as FlowLayout::blockHolding answers.
bool contentHolds(const TCell& cell, int index) {
    for (auto it = cell.Blocks.rbegin(); it != cell.Blocks.rend(); ++it) {
        const TSectionBase& block = **it;
        // The last block with text that starts at or before index decides. Example: FirstIndex 10,
        // Length 5 holds 10 through 15.
        if (block.Length() == 0 || block.FirstIndex > index) continue;
        return index <= block.FirstIndex + block.Length();
    }
    return false;
}

} // namespace

std::optional<TableLayout::CellBox> TableLayout::cellAtPoint(int xPx, int yPx) const {
    const int row = rowAtY(yPx);
    // Candidates run from the first cell reaching the row to the end of that row's cells; a point
    // in the spacing between cells gives nullopt.
    const std::size_t end = firstCellOfRow_.empty() ? 0 : firstCellOfRow_[row + 1];
    for (std::size_t i = firstCellReaching(row); i < end; ++i) {
        CellBox box = cellBox(i);
        if (box.fillRect(table_.CellSpacingPx).contains(xPx, yPx)) return box;
    }
    return std::nullopt;
}

std::optional<TableLayout::CellBox> TableLayout::cellHolding(int index) const {
    // A linear walk over the model, in cells_ order, needing no layout.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (contentHolds(cellOf(cells_[i]).Content, index)) return cellBox(i);
    }
    return std::nullopt;
}

int TableLayout::indexAt(int xPx, int yPx) const {
    const std::optional<CellBox> box = cellAtPoint(xPx, yPx);
    // The point is moved into the content's frame; a point outside every cell gives -1.
    return box ? contentLayout(*box)->indexAt(xPx - box->contentXPx, yPx - box->contentYPx) : -1;
}

std::string_view TableLayout::linkAt(int xPx, int yPx) const {
    const std::optional<CellBox> box = cellAtPoint(xPx, yPx);
    // The target is the model's text, which outlives the content layout.
    return box ? contentLayout(*box)->linkAt(xPx - box->contentXPx, yPx - box->contentYPx)
               : std::string_view();
}

bool TableLayout::pointOf(int index, QPoint& point) const {
    const std::optional<CellBox> box = cellHolding(index);
    if (!box || !contentLayout(*box)->pointOf(index, point)) return false;
    // The content's point is moved back into the table's frame.
    point += QPoint(box->contentXPx, box->contentYPx);
    return true;
}

int TableLayout::charAt(int index) const {
    const std::optional<CellBox> box = cellHolding(index);
    return box ? contentLayout(*box)->charAt(index) : -1;
}

int TableLayout::findText(int fromIndex, const TextQuery& query) const {
    // Cells are searched in cells_ order, and the first cell with a hit returns it.
    for (const CellRecord& record : cells_) {
        const int hit = findInContent(cellOf(record).Content, fromIndex, query);
        if (hit >= 0) return hit;
    }
    return -1;
}

} // namespace kvelo::layout
