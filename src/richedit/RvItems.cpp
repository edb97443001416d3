/*
 * Builds the editor's item lists from a QTextDocument's frame tree and walks them.
 * TItemListBuilder fills a list in one of two ways: by recursing through a frame's children for a
 * whole body or cell, or, for a slice, by stepping block by block from a position and treating
 * each table as one item. The walk functions visit a list's items and descend into each table's
 * cells by building a fresh list per cell. A Stop set by the callback comes back out through every
 * level as a false return. TRVItemEnumerator gives the same depth-first order one step at a time,
 * keeping one nested enumerator for the cell being read.
 */
#include "richedit/RvItems.h"

#include "richedit/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <climits>

namespace kvelo::richedit {

using CellList = QVector<std::pair<int, int>>;

// Collects the items of a container, or only those of its blocks and tables
// that reach into the positions [from, to].
class TItemListBuilder {
public:
    // Writes straight into the list's item vector, so the list must outlive the builder; [from,
    // to] bounds which blocks and tables are kept, and 0 to INT_MAX keeps all of them.
    TItemListBuilder(TItemList& list, int from, int to)
        : items_(list.items_), from_(from), to_(to) {}

    // False once the content passed `to`.
    bool AddFrameContent(QTextFrame::iterator it) {
        // Non-table frames are entered recursively, so their blocks land in this container's list;
        // tables are added as one item and not entered here.
        for (; !it.atEnd(); ++it) {
            QTextFrame* frame = it.currentFrame();
            auto* table = qobject_cast<QTextTable*>(frame);
            const bool more = table   ? AddTable(table)
                              : frame ? AddFrameContent(frame->begin())
                                      : AddBlock(it.currentBlock());
            if (!more) return false;
        }
        return true;
    }

    // The same for the blocks from the one holding `from`, without walking the
    // container's earlier content. `container` is the body's root frame or the
    // cell's table; `last` the container's last position.
    void AddSlice(const QTextDocument& document, const QTextFrame* container, int last) {
        // Starts with the whole block holding from_, so a slice always begins on a block boundary
        // even when from_ falls inside a block.
        QTextBlock block = document.findBlock(from_);
        // Also stopping at `last` keeps a cell's slice from running into the blocks that follow
        // the cell.
        while (block.isValid() && block.position() <= std::min(to_, last)) {
            // A block inside a table at any depth below the container belongs to that table's
            // item, so the outermost such table is added instead of the block.
            QTextTable* table = OutermostTableBelow(container, document.frameAt(block.position()));
            if (!table) {
                AddBlock(block);
                block = block.next();
                continue;
            }
            AddTable(table);
            // Resumes after the table: the block at the position past its end, then skipping any
            // block still inside it.
            block = document.findBlock(table->lastPosition() + 1);
            while (block.isValid() && block.position() <= table->lastPosition())
                block = block.next();
        }
    }

private:
    // Climbs from `frame` toward `container`, remembering the last table met, which is the one
    // nearest the container; null when no table lies between them.
    static QTextTable* OutermostTableBelow(const QTextFrame* container, QTextFrame* frame) {
        QTextTable* outermost = nullptr;
        for (; frame && frame != container; frame = frame->parentFrame())
            if (auto* table = qobject_cast<QTextTable*>(frame)) outermost = table;
        return outermost;
    }

    bool AddTable(QTextTable* table) {
        TRVItem item;
        item.Kind = ItemKind::Table;
        // The table's item spans one position before its first cell's content and one after its
        // last.
        item.Start = table->firstPosition() - 1;
        item.End = table->lastPosition() + 1;
        item.Table = table;
        // A table starting past `to` ends the walk; one ending before `from` is skipped but the
        // walk goes on.
        if (item.Start > to_) return false;
        if (item.End >= from_) items_.append(item);
        return true;
    }

    bool AddBlock(const QTextBlock& block) {
        if (block.position() > to_) return false;
        // A block's last position, position + length - 1, is its paragraph separator; a block
        // whose separator lies before from_ is skipped.
        if (block.position() + block.length() - 1 < from_) return true;
        const int before = items_.size();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Fragments without an object type are plain text runs, one item each.
            if (format.objectType() == QTextFormat::NoObject) {
                items_.append({ItemKind::Text, fragment.position(),
                               fragment.position() + fragment.length(), format, nullptr});
                continue;
            }
            // Object characters are split: a fragment of three objects with one format gives three
            // items of one position each.
            const ItemKind kind = IsCheckpoint(format) ? ItemKind::Checkpoint : ItemKind::Picture;
            for (int i = 0; i < fragment.length(); ++i) // one item per object character
                items_.append(
                    {kind, fragment.position() + i, fragment.position() + i + 1, format, nullptr});
        }
        // A block that yielded nothing is empty: it gets one empty text item at its position with
        // the block's character format, so every block has an item.
        if (items_.size() == before)
            items_.append(
                {ItemKind::Text, block.position(), block.position(), block.charFormat(), nullptr});
        return true;
    }

    QVector<TRVItem>& items_;
    int from_;
    int to_;
};

TItemList TItemList::OfDocument(const QTextDocument& document) {
    TItemList list(document);
    TItemListBuilder(list, 0, INT_MAX).AddFrameContent(document.rootFrame()->begin());
    return list;
}

// cellAt resolves a position inside a merged cell to the spanning cell, so row_ and column_ hold
// that cell's top-left row and column, not always the arguments.
TItemList TItemList::OfCell(QTextTable& table, int row, int column) {
    const QTextTableCell cell = table.cellAt(row, column);
    TItemList list(*table.document());
    list.table_ = &table;
    list.row_ = cell.row();
    list.column_ = cell.column();
    TItemListBuilder(list, 0, INT_MAX).AddFrameContent(cell.begin());
    return list;
}

TItemList TItemList::Slice(const QTextDocument& document, int from, int to) {
    // Goes from the innermost frame at `from` outward and takes the first table whose one cell
    // holds both positions; non-table frames, and tables where the positions fall in different
    // cells, are passed over.
    for (QTextFrame* frame = document.frameAt(from); frame; frame = frame->parentFrame()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        const QTextTableCell cell = table->cellAt(from);
        if (!cell.isValid() || cell != table->cellAt(to)) continue;
        TItemList list(document);
        list.table_ = table;
        list.row_ = cell.row();
        list.column_ = cell.column();
        // The cell is the container and its last position caps the slice, so only tables nested in
        // the cell become items.
        TItemListBuilder(list, from, to).AddSlice(document, table, cell.lastPosition());
        return list;
    }
    TItemList list(document);
    // No common cell: the slice comes from the body, capped only by `to`.
    TItemListBuilder(list, from, to).AddSlice(document, document.rootFrame(), INT_MAX);
    return list;
}

TItemList TItemList::Around(const QTextDocument& document, int position) {
    // The slice only identifies the container; the result is the full list of that cell or of the
    // body.
    const TItemList slice = Slice(document, position, position);
    return slice.table_ ? OfCell(*slice.table_, slice.row_, slice.column_) : OfDocument(document);
}

int TItemList::CaretItem(int position) const {
    const QTextBlock block = document_->findBlock(position);
    const int blockEnd = block.position() + block.length();
    int first = -1;
    int firstText = -1;
    int lastTextBefore = -1;
    // Example: a block at 10 holding runs [10,12) and [12,14); a caret at 12 gives the run
    // [10,12), the only one starting before 12, and a caret at 10 gives the first run. Table items
    // and items outside the block are ignored.
    for (int i = 0; i < items_.size(); ++i) {
        const TRVItem& item = items_[i];
        if (item.Kind == ItemKind::Table || item.Start < block.position() || item.Start >= blockEnd)
            continue;
        if (first < 0) first = i;
        // Checkpoints are only remembered as `first`, used when the block holds nothing else;
        // pictures count like text.
        if (item.Kind == ItemKind::Checkpoint) continue;
        if (firstText < 0) firstText = i;
        if (item.Start < position) lastTextBefore = i;
    }
    if (lastTextBefore >= 0) return lastTextBefore;
    return firstText >= 0 ? firstText : first;
}

namespace {

// Lists each cell once, row by row: a merged cell is kept only at the grid position of its own
// top-left corner, where cellAt reports that same row and column.
CellList ExistingCells(const QTextTable& table) {
    CellList cells;
    for (int row = 0; row < table.rows(); ++row)
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.row() == row && cell.column() == column) cells.append({row, column});
        }
    return cells;
}

bool WalkRange(const TItemList& data, int first, int last, const TItemCallback& callback,
               bool backwards);

bool WalkCells(QTextTable& table, const CellList& cells, const TItemCallback& callback,
               bool backwards) {
    // Each cell gets a fresh full item list walked entirely; all_of stops at the first cell whose
    // walk was stopped.
    const auto walkCell = [&](const std::pair<int, int>& cell) {
        const TItemList items = TItemList::OfCell(table, cell.first, cell.second);
        return WalkRange(items, 0, items.Count() - 1, callback, backwards);
    };
    // Backwards reverses both the order of cells and, through WalkRange, the items within each
    // cell.
    if (backwards) return std::all_of(cells.rbegin(), cells.rend(), walkCell);
    return std::all_of(cells.begin(), cells.end(), walkCell);
}

// The callback runs before anything else is read, and a table's cells are walked after the table's
// own visit in both directions.
bool Visit(const TItemList& data, int index, const TItemCallback& callback, bool backwards) {
    TItemVisit visit{data, index};
    callback(visit);
    if (visit.Stop) return false;
    const TRVItem& item = data.Item(index);
    if (item.Kind != ItemKind::Table || visit.SkipTable) return true;
    return WalkCells(*item.Table, ExistingCells(*item.Table), callback, backwards);
}

bool WalkRange(const TItemList& data, int first, int last, const TItemCallback& callback,
               bool backwards) {
    if (backwards) {
        for (int i = last; i >= first; --i)
            if (!Visit(data, i, callback, backwards)) return false;
    } else {
        for (int i = first; i <= last; ++i)
            if (!Visit(data, i, callback, backwards)) return false;
    }
    return true;
}

// Only cells whose top-left corner lies in the selected rectangle are walked.
bool WalkSelectedCells(const QTextCursor& cursor, const TItemCallback& callback, bool backwards) {
    QTextTable* table = cursor.currentTable();
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    CellList cells;
    for (const auto& cell : ExistingCells(*table))
        if (cell.first >= firstRow && cell.first < firstRow + rows && cell.second >= firstColumn &&
            cell.second < firstColumn + columns)
            cells.append(cell);
    return WalkCells(*table, cells, callback, backwards);
}

// Whether an item belongs to the selection [start, end), start < end. An empty
// item stands for its paragraph mark and belongs when it lies in the selection.
bool IsSelected(const TRVItem& item, int start, int end) {
    // Example with selection [5, 9): [3, 5) is out since it ends at 5, [8, 12) is in, an empty
    // item at 5 is in and one at 9 is out.
    if (item.Start >= end) return false;
    return item.End > start || (item.IsEmpty() && item.Start >= start);
}

} // namespace

bool IterateRVItems(const TItemList& data, int first, const TItemCallback& callback,
                    bool backwards) {
    // A negative `first` is treated as 0.
    return WalkRange(data, std::max(first, 0), data.Count() - 1, callback, backwards);
}

bool IterateRVSelections(const QTextEdit& editor, const TItemCallback& callback, bool backwards) {
    const QTextCursor cursor = editor.textCursor();
    // A selection of table cells is walked cell by cell instead of by positions.
    if (cursor.hasComplexSelection()) return WalkSelectedCells(cursor, callback, backwards);
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const TItemList data = TItemList::Slice(*editor.document(), start, end);
    if (start == end) {
        // -1 means the caret's block is not in the slice's container; nothing is visited and the
        // walk counts as not stopped.
        const int caret = data.CaretItem(start);
        return caret < 0 || WalkRange(data, caret, caret, callback, backwards);
    }
    // Selected items form one run in document order: the first is found by skipping unselected
    // items, then the run is extended while the next item is selected.
    int first = 0;
    while (first < data.Count() && !IsSelected(data.Item(first), start, end))
        ++first;
    int last = first;
    while (last + 1 < data.Count() && IsSelected(data.Item(last + 1), start, end))
        ++last;
    // No selected item: nothing to visit.
    if (first == data.Count()) return true;
    return WalkRange(data, first, last, callback, backwards);
}

// The callback sets Stop right after `execute`, so the walk reads no more items from lists whose
// document `execute` may have changed.
bool FindAndExecute(QTextEdit& editor, const TItemCompare& compare, const TItemExecute& execute) {
    bool found = false;
    IterateRVItems(TItemList::OfDocument(*editor.document()), 0, [&](TItemVisit& visit) {
        if (!compare(visit.Data, visit.Index)) return;
        execute(editor, visit.Data, visit.Index);
        found = true;
        visit.Stop = true;
    });
    return found;
}

TRVItemEnumerator::TRVItemEnumerator(TItemList data) : data_(std::move(data)) {}
TRVItemEnumerator::~TRVItemEnumerator() = default;
TRVItemEnumerator::TRVItemEnumerator(TRVItemEnumerator&&) noexcept = default;
TRVItemEnumerator& TRVItemEnumerator::operator=(TRVItemEnumerator&&) noexcept = default;

// While a table is being descended, items come from the cell enumerator; when a cell is exhausted
// the next existing cell is opened, and after the last one the outer list resumes.
bool TRVItemEnumerator::MoveNext() {
    while (table_) {
        if (nested_ && nested_->MoveNext()) return true;
        nested_.reset();
        if (!CreateCellEnumerator()) table_ = nullptr;
    }
    // Once past the end, index_ stays at Count, so later calls keep returning false.
    if (index_ >= data_.Count()) return false;
    if (++index_ >= data_.Count()) return false;
    const TRVItem& item = data_.Item(index_);
    // On a table item only the cells are prepared; this call yields the table itself and the next
    // call starts on its first cell.
    if (item.Kind == ItemKind::Table) {
        table_ = item.Table;
        cells_ = ExistingCells(*table_);
        cell_ = -1;
    }
    return true;
}

bool TRVItemEnumerator::CreateCellEnumerator() {
    if (++cell_ >= cells_.size()) return false;
    const auto& cell = cells_[cell_];
    nested_ =
        std::make_unique<TRVItemEnumerator>(TItemList::OfCell(*table_, cell.first, cell.second));
    return true;
}

// nested_ is reset when a table is finished, so Current falls back to the outer list.
const TRVItem& TRVItemEnumerator::Current() const {
    return nested_ ? nested_->Current() : data_.Item(index_);
}

const TItemList& TRVItemEnumerator::CurrentData() const {
    return nested_ ? nested_->CurrentData() : data_;
}

} // namespace kvelo::richedit
