// The editor's items over a QTextDocument, and walks over them.
//
// An item list holds the items of one container: the document body or one
// table cell. Its items, in document order, are runs of text with one
// character format inside a block (an empty block is one empty text item),
// pictures and checkpoints (one object character each), and tables (one item
// for the whole table; its cells are containers of their own). Frames that are
// not tables are transparent: their content counts as the container's.
//
// Item lists are snapshots: changing formats keeps them valid (positions do
// not move), inserting or removing text does not.
#pragma once

#include <QTextCharFormat>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QTextEdit;
class QTextTable;
class QTextTableCell;

namespace kvelo::richedit {

enum class ItemKind { Text, Picture, Checkpoint, Table };

struct TRVItem {
    ItemKind Kind = ItemKind::Text;
    int Start = 0;               // document position of the first character
    int End = 0;                 // one past the last (Start for an empty text item)
    QTextCharFormat Format;      // text, picture and checkpoint items
    QTextTable* Table = nullptr; // table items

    bool IsEmpty() const { return Start == End; }
};

class TItemList {
public:
    static TItemList OfDocument(const QTextDocument& document);
    static TItemList OfCell(QTextTable& table, int row, int column);
    // The innermost container holding `position` (a cell when it is inside one).
    static TItemList Around(const QTextDocument& document, int position);
    // Part of the innermost container holding both positions: its items in the
    // blocks and tables that reach into [from, to]. Cheap in a long document;
    // its indexes are not the whole container's.
    static TItemList Slice(const QTextDocument& document, int from, int to);

    const QTextDocument& Document() const { return *document_; }
    QTextTable* Table() const { return table_; } // null for the document body
    int Row() const { return row_; }
    int Column() const { return column_; }
    int Count() const { return int(items_.size()); }
    const TRVItem& Item(int index) const { return items_[index]; }

    // The item a caret at `position` belongs to: the last item of its block
    // that starts before it, else the block's first item; checkpoints count
    // only when the block holds nothing else. -1 when the position's block is
    // not in this container.
    int CaretItem(int position) const;

private:
    explicit TItemList(const QTextDocument& document) : document_(&document) {}

    const QTextDocument* document_;
    QTextTable* table_ = nullptr;
    int row_ = -1;
    int column_ = -1;
    QVector<TRVItem> items_;

    friend class TItemListBuilder;
};

// What a walk's callback sees of one item. Setting Stop ends the whole walk;
// setting SkipTable on a table item leaves its cells out.
struct TItemVisit {
    const TItemList& Data;
    int Index;
    bool Stop = false;
    bool SkipTable = false;

    const TRVItem& Item() const { return Data.Item(Index); }
};
using TItemCallback = std::function<void(TItemVisit&)>;

// Calls `callback` for items `first` to the last of `data` (backwards: the
// last down to `first`), each table followed by its cells' items, depth first
// (backwards: cells from the last row and column). False when stopped.
bool IterateRVItems(const TItemList& data, int first, const TItemCallback& callback,
                    bool backwards = false);

// The same over the selected items, in the innermost container holding the
// selection (the visits' Data is the slice of it around the selection, see
// TItemList::Slice): the first item is left out when the selection starts at or after
// its end, the last when the selection ends at or before its start. With no
// selection the caret's item alone; with a selection of table cells, the
// items of those cells.
bool IterateRVSelections(const QTextEdit& editor, const TItemCallback& callback,
                         bool backwards = false);

// Walks the whole document until `compare` matches an item, then calls
// `execute` for it. False when nothing matched.
using TItemCompare = std::function<bool(const TItemList&, int)>;
using TItemExecute = std::function<void(QTextEdit&, const TItemList&, int)>;
bool FindAndExecute(QTextEdit& editor, const TItemCompare& compare, const TItemExecute& execute);

// Steps through a container's items, a table before its cells' items, depth first.
class TRVItemEnumerator {
public:
    explicit TRVItemEnumerator(TItemList data);
    ~TRVItemEnumerator();
    TRVItemEnumerator(TRVItemEnumerator&&) noexcept;
    TRVItemEnumerator& operator=(TRVItemEnumerator&&) noexcept;

    bool MoveNext();
    // Valid after MoveNext returned true.
    const TRVItem& Current() const;
    // The container of Current.
    const TItemList& CurrentData() const;

private:
    // Moves to the next existing cell of the table being descended (row by
    // row, merged-away cells skipped) and makes the enumerator of that cell;
    // false when the table is done.
    bool CreateCellEnumerator();

    TItemList data_;
    int index_ = -1;
    QTextTable* table_ = nullptr;
    QVector<std::pair<int, int>> cells_;
    int cell_ = -1;
    std::unique_ptr<TRVItemEnumerator> nested_;
};

} // namespace kvelo::richedit
