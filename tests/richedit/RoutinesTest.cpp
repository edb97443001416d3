/*
 * Tests the editor routines that work on the items of a QTextDocument: comma-text item tags, walks
 * over text, tables, cells, checkpoints and pictures, hyperlinks, bookmarks and style conversion.
 * Editor wraps a hidden QTextEdit with a page size so that layout geometry exists for the
 * y-position and scrolling tests. Its Select and Caret set the edit's cursor, which is what the
 * routines taking a QTextEdit act on. Label reduces each visited TRVItem to a short string so
 * whole walks compare as lists, and BuildTableDocument and BuildCheckpointInTable build the shared
 * documents. Several tests count undo commands with QSignalSpy, or undo and compare the document.
 */
#include "richedit/Routines.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"
#include "richedit/RvItems.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <gtest/gtest.h>

namespace kvelo::richedit {
namespace {

// Literals are read as UTF-8 so that the non-ASCII tag values below keep their characters.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// ---- Item tags -------------------------------------------------------------

TEST(ItemTags, SetAndRemoveProperties) {
    // Each tag is a list of name=value pairs separated by commas. Setting a value changes or adds
    // a pair, and an empty value removes the pair.
    struct Case {
        const char* tag;
        const char* name;
        const char* value;
        const char* expected;
    };
    // A pair is wrapped in quotes when its value holds a blank, a comma or a quote, and inner
    // quotes are doubled. A changed pair keeps its place in the list. Setting the value a pair
    // already has returns the text unchanged, spaces included. Names match without regard to case:
    // the given spelling replaces the old one, and quotes the new value does not need are dropped
    // ("url=1 2" becomes URL=4).
    const Case cases[] = {
        {"", "url", "12345", "url=12345"},
        {"url=12345", "url", "", ""},                            // last pair gone: no tag
        {"", "url", "12345#Статья 5", "\"url=12345#Статья 5\""}, // blank: quoted
        {"", "name", "a,b", "\"name=a,b\""},
        {"", "say", "\"hi\"", "\"say=\"\"hi\"\"\""},
        {"a=1,url=2", "url", "3", "a=1,url=3"},
        {"a=1,url=2", "a", "", "url=2"},
        {"a=1", "url", "2", "a=1,url=2"},
        {"a=1", "b", "", "a=1"},                      // removing an absent pair
        {"a=1 , url=2", "url", "2", "a=1 , url=2"},   // same value: untouched
        {"\"url=1 2\",b=3", "URL", "4", "URL=4,b=3"}, // names ignore case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + std::string(" / ") + c.name + "=" + c.value);
        const QString tag = RV_SetItemProperty(Q(c.tag), Q(c.name), Q(c.value));
        EXPECT_EQ(tag, Q(c.expected));
        // Reading the name back gives the value just set, and empty for a removed pair, so setting
        // and reading agree.
        EXPECT_EQ(RV_GetItemProperty(tag, Q(c.name)), Q(c.value));
    }
}

TEST(ItemTags, ReadsCommaText) {
    struct Case {
        const char* tag;
        const char* name;
        const char* expected;
    };
    // Quoted pairs may hold commas and blanks, and their doubled quotes read as one. Outside
    // quotes a blank separates pairs like a comma does, so "a=1 b=2" yields b=2. An absent name
    // and an empty value both read as "".
    const Case cases[] = {
        {"", "url", ""},
        {"url=12345#A_1", "url", "12345#A_1"},
        {"a=1,\"url=12345#Статья 5\",b=2", "url", "12345#Статья 5"},
        {"\"q=say \"\"hi\"\"\"", "q", "say \"hi\""},
        {"a=1 b=2", "b", "2"}, // unquoted blanks separate pairs
        {"a=1", "url", ""},
        {"url=", "url", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(RV_GetItemProperty(Q(c.tag), Q(c.name)), Q(c.expected));
    }
}

TEST(ItemTags, CreatePropertyStrLeavesTheTextAloneForAnEmptyValue) {
    // With an empty value the text is returned untouched rather than rewritten, so the blanks
    // around the comma survive. A new pair is appended after a bare comma.
    EXPECT_EQ(RV_CreatePropertyStr(Q("url"), QString(), Q("a=1 , b=2")), Q("a=1 , b=2"));
    EXPECT_EQ(RV_CreatePropertyStr(Q("url"), Q("7"), Q("a=1")), Q("a=1,url=7"));
}

// ---- Document fixtures -----------------------------------------------------

QTextCharFormat Tagged(const QString& tag, QTextCharFormat format = {}) {
    // The format is taken by value, so a template passed in, such as Bold(), is not changed by the
    // tag.
    SetItemTag(format, tag);
    return format;
}

QTextCharFormat Bold() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat Italic() {
    QTextCharFormat format;
    format.setFontItalic(true);
    return format;
}

// An editor that is never shown, with a page width so that it lays out.
struct Editor {
    // The widget is never shown, so the page size sets the width the layout wraps to, 380, and the
    // block rectangles exist anyway. The height of 1e6 keeps the whole text on one page.
    Editor() {
        edit.resize(400, 200);
        edit.document()->setPageSize(QSizeF(380, 1e6));
    }
    QTextDocument& Doc() { return *edit.document(); }
    // The anchor goes at start and the position at end, so end < start gives a backwards
    // selection.
    void Select(int start, int end) {
        QTextCursor cursor(&Doc());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    void Caret(int position) { Select(position, position); }
    QTextCharFormat FormatAt(int position) {
        QTextCursor cursor(&Doc());
        // QTextCursor::charFormat gives the format of the character before the cursor. Placing the
        // cursor at position + 1 therefore reads the character at position, e.g. FormatAt(0) reads
        // the first character.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    QString TagAt(int position) { return ItemTagOf(FormatAt(position)); }

    QTextEdit edit;
};

// A label per item: the text, "T" for a table, "#name" for a checkpoint, "P" for a picture.
QString Label(const TRVItem& item, const QTextDocument& document) {
    // Tables, pictures and checkpoints get fixed labels. Only text items fall through to read
    // their Start to End range from the document.
    switch (item.Kind) {
    case ItemKind::Table:
        return Q("T");
    case ItemKind::Picture:
        return Q("P");
    case ItemKind::Checkpoint:
        return Q("#") + item.Format.stringProperty(CheckpointName);
    case ItemKind::Text:
        break;
    }
    // QTextCursor needs a non-const document. The cursor only selects and reads, so the document
    // is not changed.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(item.Start);
    cursor.setPosition(item.End, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// "p1", a 2x2 table "a" "b" / "c" "d" (or with the first row merged into
// "ab"), then "p2".
QTextTable* BuildTableDocument(QTextDocument& document, bool mergeFirstRow = false) {
    // The table block follows "p1", and "p2" is typed after the table, so the top level holds p1,
    // the table and p2.
    QTextCursor cursor(&document);
    cursor.insertText(Q("p1"));
    QTextTable* table = cursor.insertTable(2, 2);
    if (mergeFirstRow) table->mergeCells(0, 0, 1, 2);
    const char* texts[2][2] = {{"a", "b"}, {"c", "d"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // After a merge, cellAt(0, 1) returns the spanning cell at (0, 0). Skipping it keeps
            // "b" from being typed into that cell a second time.
            if (cell.row() != row || cell.column() != column) continue;
            QTextCursor inCell = cell.firstCursorPosition();
            inCell.insertText(mergeFirstRow && row == 0 ? Q("ab") : Q(texts[row][column]));
        }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Q("p2"));
    return table;
}

// ---- Walks -----------------------------------------------------------------

TEST(ItemWalk, WalksTablesDepthFirstWithStopAndSkip) {
    struct Case {
        bool backwards;
        const char* skipTable; // label of the item that sets SkipTable ("" none)
        const char* stopAt;    // label of the item that sets Stop ("" none)
        QStringList expected;
        bool completed;
    };
    // The table item is visited before its cells in both directions, and backwards the cells come
    // in reverse order, d to a. SkipTable set on T skips its cells but the walk goes on to the
    // next item. Stop ends the walk right after the item that set it, and the walk then returns
    // false.
    const Case cases[] = {
        {false, "", "", {Q("p1"), Q("T"), Q("a"), Q("b"), Q("c"), Q("d"), Q("p2")}, true},
        {true, "", "", {Q("p2"), Q("T"), Q("d"), Q("c"), Q("b"), Q("a"), Q("p1")}, true},
        {false, "T", "", {Q("p1"), Q("T"), Q("p2")}, true},
        {true, "T", "", {Q("p2"), Q("T"), Q("p1")}, true},
        {false, "", "b", {Q("p1"), Q("T"), Q("a"), Q("b")}, false},
        {true, "", "c", {Q("p2"), Q("T"), Q("d"), Q("c")}, false},
    };
    QTextDocument document;
    BuildTableDocument(document);
    // The list holds the top-level items p1, T and p2 only, so index 1 is the table. The cells are
    // reached by descending into T.
    const TItemList body = TItemList::OfDocument(document);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.join(Q(",")).toStdString());
        QStringList seen;
        const bool completed = IterateRVItems(
            body, 0,
            [&](TItemVisit& visit) {
                const QString label = Label(visit.Item(), document);
                seen << label;
                visit.SkipTable = label == Q(c.skipTable);
                visit.Stop = label == Q(c.stopAt);
            },
            c.backwards);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(completed, c.completed);
    }
}

// The start index bounds the walk from below in both directions. Forwards it runs from T to the
// end. Backwards it runs from p2 down to T's cells, so p1 at index 0 is never visited.
TEST(ItemWalk, WalkStartsAtTheGivenItem) {
    QTextDocument document;
    BuildTableDocument(document);
    QStringList forwards, backwards;
    IterateRVItems(TItemList::OfDocument(document), 1,
                   [&](TItemVisit& visit) { forwards << Label(visit.Item(), document); });
    IterateRVItems(
        TItemList::OfDocument(document), 1,
        [&](TItemVisit& visit) { backwards << Label(visit.Item(), document); }, true);
    EXPECT_EQ(forwards, QStringList({Q("T"), Q("a"), Q("b"), Q("c"), Q("d"), Q("p2")}));
    EXPECT_EQ(backwards, QStringList({Q("p2"), Q("T"), Q("d"), Q("c"), Q("b"), Q("a")}));
}

QStringList Enumerate(const QTextDocument& document) {
    QStringList seen;
    TRVItemEnumerator items(TItemList::OfDocument(document));
    while (items.MoveNext())
        seen << Label(items.Current(), document);
    // Once the enumerator has run out, another MoveNext must keep returning false.
    EXPECT_FALSE(items.MoveNext());
    return seen;
}

TEST(ItemEnumerator, ReturnsATableBeforeItsCellsAndSkipsMergedAwayCells) {
    QTextDocument plain, merged, empty;
    BuildTableDocument(plain);
    BuildTableDocument(merged, true);
    EXPECT_EQ(Enumerate(plain),
              QStringList({Q("p1"), Q("T"), Q("a"), Q("b"), Q("c"), Q("d"), Q("p2")}));
    EXPECT_EQ(Enumerate(merged), QStringList({Q("p1"), Q("T"), Q("ab"), Q("c"), Q("d"), Q("p2")}));
    // An empty document still has one block, which is enumerated as one empty text item.
    EXPECT_EQ(Enumerate(empty), QStringList({Q("")})); // an empty paragraph is one item
}

// insertTable in an empty document leaves the empty paragraph before the table. Cell (0, 0) gets
// "x", then the nested table, then an empty paragraph after it. The document ends with another
// empty paragraph.
TEST(ItemEnumerator, DescendsIntoNestedTables) {
    QTextDocument document;
    QTextTable* outer = QTextCursor(&document).insertTable(1, 2);
    QTextCursor inFirst = outer->cellAt(0, 0).firstCursorPosition();
    inFirst.insertText(Q("x"));
    QTextTable* inner = inFirst.insertTable(1, 1);
    inner->cellAt(0, 0).firstCursorPosition().insertText(Q("y"));
    outer->cellAt(0, 1).firstCursorPosition().insertText(Q("z"));
    EXPECT_EQ(Enumerate(document),
              QStringList({Q(""), Q("T"), Q("x"), Q("T"), Q("y"), Q(""), Q("z"), Q("")}));
}

// Adding each item's Start to the label makes the comparison check positions as well as contents.
QStringList Labels(const TItemList& items) {
    QStringList labels;
    for (int i = 0; i < items.Count(); ++i)
        labels << Label(items.Item(i), items.Document()) + Q("@") +
                      QString::number(items.Item(i).Start);
    return labels;
}

TEST(ItemList, SliceHoldsTheItemsOfTheBlocksAndTablesItReaches) {
    // "p1" | table (cell (0,0): "x" and a nested table holding "y"; cell (0,1): "z") |
    // a plain frame holding "f" | "p2" with a picture.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(Q("p1"));
    QTextTable* outer = cursor.insertTable(1, 2);
    QTextCursor inFirst = outer->cellAt(0, 0).firstCursorPosition();
    inFirst.insertText(Q("x"));
    inFirst.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(Q("y"));
    outer->cellAt(0, 1).firstCursorPosition().insertText(Q("z"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertFrame(QTextFrameFormat());
    cursor.insertText(Q("f"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Q("p2"));
    InsertPicture(cursor, TRichPicture{});
    // characterCount includes the final paragraph separator, so subtracting one gives the end of
    // the last item.
    const int end = document.characterCount() - 1;

    // A range over the whole text must give the same items as the whole document, nested tables
    // and the frame included.
    EXPECT_EQ(Labels(TItemList::Slice(document, 0, end)), Labels(TItemList::OfDocument(document)));
    const QTextTableCell first = outer->cellAt(0, 0);
    EXPECT_EQ(Labels(TItemList::Slice(document, first.firstPosition(), first.lastPosition())),
              Labels(TItemList::OfCell(*outer, 0, 0)));

    // A caret range inside p2's block gives every item of that block: the text at p2, and the
    // picture at p2 + 2 after the two characters of "p2".
    const int p2 = document.lastBlock().position();
    EXPECT_EQ(Labels(TItemList::Slice(document, p2 + 1, p2 + 1)),
              QStringList({Q("p2@") + QString::number(p2), Q("P@") + QString::number(p2 + 2)}));
    // A range from inside p1 to the first cell's start reaches p1 and the outer table. The table
    // item's Start is one before the table's first cursor position.
    const QStringList acrossTheTable = Labels(TItemList::Slice(document, 1, first.firstPosition()));
    ASSERT_EQ(acrossTheTable.size(), 2);
    EXPECT_EQ(acrossTheTable[1], Q("T@") + QString::number(outer->firstPosition() - 1));
}

TEST(ItemWalk, SelectionRangeRules) {
    // "aaa" bold, "bbb" plain, "ccc" italic, then a table "x" "y" / "z" "w".
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("aaa"), Bold());
    cursor.insertText(Q("bbb"), QTextCharFormat());
    cursor.insertText(Q("ccc"), Italic());
    QTextTable* table = cursor.insertTable(2, 2);
    const char* texts[] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(Q(texts[i]));
    const int cellX = table->cellAt(0, 0).firstPosition();
    const int cellY = table->cellAt(0, 1).firstPosition();
    const int cellW = table->cellAt(1, 1).firstPosition();
    struct Case {
        int start, end;
        QStringList expected;
        bool backwards = false;
    };
    // With "aaa" at 0-2, "bbb" at 3-5 and "ccc" at 6-8, a range that only touches an item's edge
    // leaves the item out, while any overlap takes it in. A range that starts in text and ends in
    // a cell takes the whole table with all its cells. A caret takes the single item before it, or
    // the first one at a block start. A column selection of cells takes only the selected cells.
    const Case cases[] = {
        {3, 6, {Q("bbb")}}, // starts at aaa's end, ends at ccc's start
        {2, 7, {Q("aaa"), Q("bbb"), Q("ccc")}},
        {2, 7, {Q("ccc"), Q("bbb"), Q("aaa")}, true},
        {0, 0, {Q("aaa")}}, // caret at the block start
        {3, 3, {Q("aaa")}}, // caret belongs to the item before it
        {4, 4, {Q("bbb")}},
        {cellX, cellX + 1, {Q("x")}}, // inside a cell: that cell's items
        {cellX + 1, cellX + 1, {Q("x")}},
        {7, cellX + 1, {Q("ccc"), Q("T"), Q("x"), Q("y"), Q("z"), Q("w")}},
        {cellY, cellW + 1, {Q("y"), Q("w")}}, // a column of cells selected
        {cellY, cellW + 1, {Q("w"), Q("y")}, true},
    };
    for (const Case& c : cases) {
        // Start and end are joined into one number for the trace, e.g. 3 and 6 print as 3006.
        SCOPED_TRACE(c.start * 1000 + c.end);
        editor.Select(c.start, c.end);
        QStringList seen;
        IterateRVSelections(
            editor.edit, [&](TItemVisit& visit) { seen << Label(visit.Item(), editor.Doc()); },
            c.backwards);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(ItemWalk, CaretNextToACheckpointBelongsToTheText) {
    QTextDocument document;
    QTextCursor cursor(&document);
    InsertCheckpoint(cursor, Q("bm_start"));
    cursor.insertText(Q("ab"), Tagged(Q("url=1")));
    InsertCheckpoint(cursor, Q("bm_mid"));
    cursor.insertText(Q("cd"));
    const TItemList items = TItemList::OfDocument(document);
    struct Case {
        int position;
        const char* label;
    };
    // The checkpoint is at 0, "ab" at 1-2, bm_mid at 3 and "cd" at 4-5. At 4 the item before the
    // caret is bm_mid, but the caret still belongs to "ab". At 0 there is nothing before the
    // caret, so it goes to the first text.
    for (const Case& c :
         {Case{0, "ab"}, Case{1, "ab"}, Case{3, "ab"}, Case{4, "ab"}, Case{5, "cd"}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(Label(items.Item(items.CaretItem(c.position)), document), Q(c.label));
    }
}

TEST(ItemWalk, FindAndExecuteStopsAtTheFirstMatchInsideCells) {
    Editor editor;
    BuildTableDocument(editor.Doc());
    QStringList compared, executed;
    const bool found = FindAndExecute(
        editor.edit,
        [&](const TItemList& data, int index) {
            compared << Label(data.Item(index), editor.Doc());
            // Table() is null for the top-level list, as T is not matched, so the first match is
            // "a", the first item of a cell's list.
            return data.Table() != nullptr;
        },
        [&](QTextEdit& holder, const TItemList& data, int index) {
            EXPECT_EQ(&holder, &editor.edit);
            executed << Label(data.Item(index), editor.Doc());
        });
    EXPECT_TRUE(found);
    EXPECT_EQ(compared, QStringList({Q("p1"), Q("T"), Q("a")}));
    EXPECT_EQ(executed, QStringList({Q("a")}));
    // Without a match FindAndExecute returns false and never calls the action, which would
    // otherwise fail the test.
    EXPECT_FALSE(FindAndExecute(
        editor.edit, [](const TItemList&, int) { return false; },
        [](QTextEdit&, const TItemList&, int) { FAIL(); }));
}

// ---- Hyperlinks -------------------------------------------------------------

TEST(HyperLinks, SetThenDeleteLeavesNoTag) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("see Article 5 here"));
    // "see " takes 0-3, so 4 to 13 selects exactly "Article 5". Positions 3 and 13 lie just
    // outside it and must stay untagged.
    editor.Select(4, 13);
    RV_SetHyperLink(editor.edit, Q("12345#A_1"));

    EXPECT_EQ(editor.TagAt(3), QString());
    EXPECT_EQ(editor.TagAt(13), QString());
    for (int position : {4, 12}) {
        const QTextCharFormat format = editor.FormatAt(position);
        EXPECT_EQ(ItemTagOf(format), Q("url=12345#A_1"));
        EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
        EXPECT_TRUE(format.fontUnderline());
        EXPECT_TRUE(format.isAnchor());
    }
    editor.Caret(8);
    // The current link is read at a caret inside the link and is given as the bare value, without
    // the "url=" name.
    EXPECT_EQ(RV_GetCurrentHyperLink(editor.edit), Q("12345#A_1"));

    // Deleting the link also clears the blue colour, underline and anchor it set, leaving black
    // text.
    RV_DeleteHyperLink(editor.edit);
    for (int position : {4, 8, 12}) {
        const QTextCharFormat format = editor.FormatAt(position);
        EXPECT_FALSE(format.hasProperty(ItemTag));
        EXPECT_FALSE(format.fontUnderline());
        EXPECT_FALSE(format.isAnchor());
        EXPECT_EQ(format.foreground().color(), QColor(0, 0, 0));
    }
    EXPECT_EQ(RV_GetCurrentHyperLink(editor.edit), QString());
}

TEST(HyperLinks, ALinkOfThreeItemsIsSelectedAndRemovedAsOne) {
    // "x " | "one" bold | [bookmark] | "two" italic | "three" | " y", the middle three linked.
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("x "));
    cursor.insertText(Q("one"), Tagged(Q("url=7"), Bold()));
    InsertCheckpoint(cursor, Q("bm_in"));
    cursor.insertText(Q("two"), Tagged(Q("url=7"), Italic()));
    cursor.insertText(Q("three"), Tagged(Q("url=7")));
    cursor.insertText(Q(" y"), QTextCharFormat());
    // "x " takes 0-1, "one" 2-4, the checkpoint 5, "two" 6-8 and "three" 9-13. The link therefore
    // runs from 2 to 14, and the untagged checkpoint at 5 does not split it.
    const int linkStart = 2, linkEnd = 14;

    editor.Caret(7); // inside "two"
    RV_SelectCurrentHyperLink(editor.edit);
    EXPECT_EQ(editor.edit.textCursor().selectionStart(), linkStart);
    EXPECT_EQ(editor.edit.textCursor().selectionEnd(), linkEnd);

    editor.Caret(7);
    RV_DeleteHyperLink(editor.edit);
    // characterCount minus one skips the final paragraph separator, so every real character is
    // checked.
    for (int position = 0; position < editor.Doc().characterCount() - 1; ++position)
        EXPECT_EQ(editor.TagAt(position), QString()) << position;
    EXPECT_EQ(RV_GetBookmarks(editor.Doc()).size(), 1);
    EXPECT_TRUE(editor.FormatAt(2).fontWeight() == QFont::Bold); // bold is not the link's
}

TEST(HyperLinks, SelectingWithoutALinkChangesNothing) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("plain"));
    editor.Caret(2);
    RV_SelectCurrentHyperLink(editor.edit);
    EXPECT_FALSE(editor.edit.textCursor().hasSelection());
    // Without a link the cursor keeps its caret at 2 and gains no selection.
    EXPECT_EQ(editor.edit.textCursor().position(), 2);
}

TEST(HyperLinks, InsertIsOneUndoStep) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("ab"));
    editor.Caret(1);
    // The spy counts undo commands, so inserting the text and formatting it as a link must add
    // exactly one.
    QSignalSpy undoSteps(&editor.Doc(), &QTextDocument::undoCommandAdded);
    RV_InsertHyperLink(editor.edit, Q("link"), Q("#A"));
    EXPECT_EQ(editor.Doc().toPlainText(), Q("alinkb"));
    EXPECT_EQ(editor.TagAt(1), Q("url=#A"));
    EXPECT_EQ(editor.TagAt(4), Q("url=#A"));
    // The character after the link, "b", stays untagged, so the link format does not spill past
    // the inserted text.
    EXPECT_EQ(editor.TagAt(5), QString());
    EXPECT_EQ(undoSteps.count(), 1);
    editor.Doc().undo();
    EXPECT_EQ(editor.Doc().toPlainText(), Q("ab"));
    EXPECT_EQ(editor.TagAt(0), QString());
}

TEST(HyperLinks, InsertAfterAPictureTypesText) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    TRichPicture picture;
    picture.Bytes = QByteArray("png");
    InsertPicture(cursor, picture);
    // The caret after the picture would take the picture character's format. The inserted link
    // must be text with no picture bytes.
    editor.Caret(1);
    RV_InsertHyperLink(editor.edit, Q("go"), Q("5"));
    const QTextCharFormat format = editor.FormatAt(1);
    EXPECT_FALSE(IsPicture(format));
    EXPECT_FALSE(format.hasProperty(PictureBytes));
    EXPECT_EQ(ItemTagOf(format), Q("url=5"));
}

TEST(HyperLinks, PicturesBecomeHotAndPlain) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("a"));
    InsertPicture(cursor, TRichPicture{});
    cursor.insertText(Q("b"));
    editor.Select(0, 3);
    RV_SetHyperLink(editor.edit, Q("12"));
    // On a picture the tag goes into the picture's own data, and the character stays a picture.
    EXPECT_EQ(PictureOf(editor.FormatAt(1)).Tag, Q("url=12"));
    EXPECT_TRUE(IsPicture(editor.FormatAt(1)));

    TRichViewConversion plain;
    plain.Options = TRichViewConversion::MakePlainPictures;
    editor.Select(0, 3);
    plain.Apply(editor.edit);
    // MakePlainPictures drops the picture's tag while the surrounding text keeps its link.
    EXPECT_EQ(PictureOf(editor.FormatAt(1)).Tag, QString());
    EXPECT_EQ(editor.TagAt(0), Q("url=12")); // text keeps its link
}

// ---- Bookmarks --------------------------------------------------------------

TEST(Bookmarks, LookupWithAndWithoutPrefix) {
    struct Case {
        QStringList checkpoints; // in document order
        const char* name;
        int expected; // index of the checkpoint found, -1 none
    };
    // A name matches a checkpoint named exactly so or named with the "bm_" prefix. Among several
    // matches, the first in document order wins. Lookup is case-sensitive, so "a" and "bm_a" find
    // nothing.
    const Case cases[] = {
        {{Q("bm_A"), Q("A")}, "A", 0},
        {{Q("A"), Q("bm_A")}, "A", 0},
        {{Q("x"), Q("bm_A")}, "A", 1},
        {{Q("bm_A"), Q("A")}, "a", -1},
        {{Q("bm_A")}, "bm_A", 0},
        {{Q("bm_A")}, "bm_a", -1},
        {{}, "A", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkpoints.join(Q(",")).toStdString() + " / " + c.name);
        QTextDocument document;
        QTextCursor cursor(&document);
        for (const QString& name : c.checkpoints) {
            cursor.insertText(Q("text"));
            InsertCheckpoint(cursor, name);
        }
        const auto found = RV_FindBookmarkByName(document, Q(c.name));
        ASSERT_EQ(found.has_value(), c.expected >= 0);
        if (found) {
            EXPECT_EQ(found->Name, c.checkpoints[c.expected]);
            // Each pass adds four characters of text and then the checkpoint, so checkpoint k sits
            // at 4 + 5k, e.g. 9 for index 1.
            EXPECT_EQ(found->Position, 4 + 5 * c.expected);
        }
    }
}

TEST(Bookmarks, ListedInDocumentOrderThroughTableCells) {
    QTextDocument document;
    QTextTable* table = BuildTableDocument(document);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // The checkpoints are inserted last, then in a cell, then first, so a list in insertion order
    // would fail. Each insert at the start shifts the later ones, but the list follows document
    // positions.
    InsertCheckpoint(end, Q("bm_last"));
    QTextCursor inCell = table->cellAt(1, 0).lastCursorPosition();
    InsertCheckpoint(inCell, Q("bm_cell"));
    QTextCursor start(&document);
    InsertCheckpoint(start, Q("bm_first"));
    QStringList names;
    for (const TCheckpoint& checkpoint : RV_GetBookmarks(document))
        names << checkpoint.Name;
    EXPECT_EQ(names, QStringList({Q("bm_first"), Q("bm_cell"), Q("bm_last")}));
}

TEST(Bookmarks, InsertAndRemoveIgnoringCaseAreUndoable) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("abc"));
    editor.Caret(1);
    RV_InsertBookMark(editor.edit, Q("bm_A"));
    ASSERT_EQ(RV_GetBookmarks(editor.Doc()).size(), 1);
    EXPECT_EQ(RV_GetBookmarks(editor.Doc())[0].Position, 1);
    EXPECT_EQ(VisibleText(editor.Doc()), Q("abc"));
    // The typing format after the insert has no checkpoint name, so text typed next does not
    // become a checkpoint.
    EXPECT_FALSE(editor.edit.currentCharFormat().hasProperty(CheckpointName));

    RV_RemoveBookmark(editor.edit, Q("bm_b")); // unknown: nothing
    EXPECT_EQ(RV_GetBookmarks(editor.Doc()).size(), 1);
    // Removal matches names without regard to case, unlike lookup, and the text stays as it was.
    RV_RemoveBookmark(editor.edit, Q("bm_a"));
    EXPECT_TRUE(RV_GetBookmarks(editor.Doc()).isEmpty());
    EXPECT_EQ(editor.Doc().toPlainText(), Q("abc"));

    // Insert and remove are separate undo steps. The first undo brings the bookmark back and the
    // second takes it away.
    editor.Doc().undo();
    EXPECT_EQ(RV_GetBookmarks(editor.Doc()).size(), 1);
    editor.Doc().undo();
    EXPECT_TRUE(RV_GetBookmarks(editor.Doc()).isEmpty());
}

TEST(Bookmarks, RemovalTakesOnlyTheFirstMatch) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    InsertCheckpoint(cursor, Q("bm_A"));
    InsertCheckpoint(cursor, Q("BM_a"));
    // Both checkpoints match the name, but only the first in document order is removed.
    RV_RemoveBookmark(editor.edit, Q("bm_a"));
    const auto left = RV_GetBookmarks(editor.Doc());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].Name, Q("BM_a"));
}

// A paragraph, a 3x2 table whose first row is four lines high, a checkpoint
// "bm_cell" at the end of cell (2,1), then many lines so that the view can scroll.
void BuildCheckpointInTable(Editor& editor) {
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("intro"));
    QTextTable* table = cursor.insertTable(3, 2);
    // Each "\n" typed into the cell starts a new block, so cell (0, 0) holds four paragraphs and
    // its row is four lines high.
    table->cellAt(0, 0).firstCursorPosition().insertText(Q("1\n2\n3\n4"));
    table->cellAt(1, 0).firstCursorPosition().insertText(Q("row 1"));
    QTextCursor inCell = table->cellAt(2, 1).firstCursorPosition();
    inCell.insertText(Q("here"));
    InsertCheckpoint(inCell, Q("bm_cell"));
    cursor.movePosition(QTextCursor::End);
    for (int i = 0; i < 100; ++i)
        cursor.insertText(Q("\nline"));
}

TEST(Bookmarks, CheckpointInATableCellIsBelowTheRowsAbove) {
    Editor editor;
    BuildCheckpointInTable(editor);
    const auto checkpoint = RV_FindBookmarkByName(editor.Doc(), Q("cell"));
    ASSERT_TRUE(checkpoint.has_value());
    const int y = RV_GetBookMarkY(editor.edit, *checkpoint);

    // The table is the root frame's first child frame. value(0) gives null if there is none, which
    // the ASSERT catches.
    auto* table = qobject_cast<QTextTable*>(editor.Doc().rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    auto* layout = editor.Doc().documentLayout();
    // The last block of cell (0, 0) is its fourth line, so its bottom is the bottom of the tall
    // row.
    const QRectF tallRow =
        layout->blockBoundingRect(table->cellAt(0, 0).lastCursorPosition().block());
    const QRectF rowAbove =
        layout->blockBoundingRect(table->cellAt(1, 0).firstCursorPosition().block());
    const QRectF sameRow =
        layout->blockBoundingRect(table->cellAt(2, 0).firstCursorPosition().block());
    EXPECT_GT(tallRow.height(), 0);
    EXPECT_GE(y, qRound(rowAbove.bottom()));
    EXPECT_GE(y, qRound(tallRow.bottom()));
    EXPECT_NEAR(y, sameRow.top(), 1); // on the row's first line, like the cell beside it

    // Making a row above taller moves the checkpoint down by as much.
    table->cellAt(1, 0).lastCursorPosition().insertText(Q("\nmore"));
    // The text inserted ahead of the checkpoint moves its position, so it is looked up again
    // rather than reusing the earlier TCheckpoint.
    const auto moved = RV_FindBookmarkByName(editor.Doc(), Q("cell"));
    const qreal lineHeight =
        layout->blockBoundingRect(table->cellAt(1, 0).lastCursorPosition().block()).height();
    EXPECT_NEAR(RV_GetBookMarkY(editor.edit, *moved), y + lineHeight, 1);
}

TEST(Bookmarks, GotoScrollsTheCheckpointToTheTop) {
    Editor editor;
    BuildCheckpointInTable(editor);
    const auto checkpoint = RV_FindBookmarkByName(editor.Doc(), Q("bm_cell"));
    ASSERT_TRUE(checkpoint.has_value());
    const int y = RV_GetBookMarkY(editor.edit, *checkpoint);
    ASSERT_GT(y, 0);
    RV_GotoBookmark(editor.edit, Q("cell"));
    // Going to a bookmark scrolls until the vertical scroll value equals the checkpoint's y.
    EXPECT_EQ(editor.edit.verticalScrollBar()->value(), y);

    editor.edit.verticalScrollBar()->setValue(3);
    // An unknown name leaves the scroll position at 3.
    RV_GotoBookmark(editor.edit, Q("unknown"));
    EXPECT_EQ(editor.edit.verticalScrollBar()->value(), 3);
}

TEST(Bookmarks, YOfAGoneCheckpointIsMinusOne) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("ab"));
    InsertCheckpoint(cursor, Q("bm_A"));
    const TCheckpoint checkpoint = *RV_FindBookmarkByName(editor.Doc(), Q("A"));
    EXPECT_GE(RV_GetBookMarkY(editor.edit, checkpoint), 0);
    RV_RemoveBookmark(editor.edit, Q("bm_A"));
    // The TCheckpoint kept from before the removal no longer matches any checkpoint, so its y is
    // -1.
    EXPECT_EQ(RV_GetBookMarkY(editor.edit, checkpoint), -1);
}

// ---- Through RTF -------------------------------------------------------------

TEST(RoutinesAndRtf, LinksAndBookmarksMadeHereTravelThroughRtf) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("see Article 5 and more"));
    // "see " takes 0-3 and "Article 5" 4-12. Position 18 is where "more" begins, after " and ".
    editor.Select(4, 13);
    RV_SetHyperLink(editor.edit, Q("12345#A_1"));
    editor.Caret(18);
    RV_InsertBookMark(editor.edit, Q("bm_A_1"));
    ASSERT_EQ(RV_GetBookmarks(editor.Doc()).value(0).Position, 18);
    const QByteArray rtf = WriteRtf(editor.Doc(), true);
    // The link value is split at "#": "12345" becomes the HYPERLINK target, and the part after it
    // is written as the \l location bm_A_1, the full name of the bookmark inserted at 18.
    EXPECT_TRUE(rtf.contains("HYPERLINK \"12345\" \\\\l \"bm_A_1\"")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("bkmkstart bm_A_1")) << rtf.constData();

    Editor back;
    ReadRtf(rtf, back.Doc());
    back.Caret(8);
    // After reading the RTF back, the caret at 8 is inside the link, which reads as 12345#A_1
    // again.
    EXPECT_EQ(RV_GetCurrentHyperLink(back.edit), Q("12345#A_1"));
    ASSERT_TRUE(RV_FindBookmarkByName(back.Doc(), Q("A_1")).has_value());

    RV_DeleteHyperLink(back.edit);
    // The name is given in a different case and still removes bm_A_1, so the second RTF has
    // neither field.
    RV_RemoveBookmark(back.edit, Q("BM_a_1"));
    const QByteArray plain = WriteRtf(back.Doc(), true);
    EXPECT_FALSE(plain.contains("HYPERLINK")) << plain.constData();
    EXPECT_FALSE(plain.contains("bkmkstart")) << plain.constData();
}

TEST(RoutinesAndRtf, BookmarkInATableCellOfAnRtfBodyIsScrolledTo) {
    // The first row's first cell is three lines high through \line. The bookmark wraps "d" in the
    // second cell of the second row, and the 80 extra paragraphs make the view scroll.
    std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 intro\\par"
        "\\trowd\\cellx2000\\cellx4000 1\\line 2\\line 3\\cell b\\cell\\row"
        "\\trowd\\cellx2000\\cellx4000 c\\cell {\\*\\bkmkstart bm_T}d{\\*\\bkmkend bm_T}"
        "\\cell\\row";
    for (int i = 0; i < 80; ++i)
        rtf += "\\par line";
    rtf += "}";
    Editor editor;
    ReadRtf(QByteArray::fromStdString(rtf), editor.Doc());
    const auto checkpoint = RV_FindBookmarkByName(editor.Doc(), Q("T"));
    ASSERT_TRUE(checkpoint.has_value());
    const int y = RV_GetBookMarkY(editor.edit, *checkpoint);
    auto* table = qobject_cast<QTextTable*>(editor.Doc().rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    const QTextBlock firstRow = table->cellAt(0, 0).lastCursorPosition().block();
    const QRectF firstRowRect = editor.Doc().documentLayout()->blockBoundingRect(firstRow);
    // Allowing one unit for rounding, the checkpoint is not above the bottom of the tall first
    // row.
    EXPECT_GE(y, firstRowRect.bottom() - 1);
    RV_GotoBookmark(editor.edit, Q("T"));
    EXPECT_EQ(editor.edit.verticalScrollBar()->value(), y);
}

// ---- Style conversion --------------------------------------------------------

TEST(StyleConversion, FontMask4343LeavesProtectedTextAlone) {
    Editor editor;
    QTextCharFormat protectedFormat;
    protectedFormat.setProperty(StyleProtected, true);
    protectedFormat.setFontItalic(true);
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("plain "));
    cursor.insertText(Q("guarded"), protectedFormat);
    editor.Select(0, editor.Doc().characterCount() - 1);

    TRichViewConversion conversion;
    conversion.FontTemplate.setFontFamilies({Q("Serif")});
    conversion.FontTemplate.setFontPointSize(20);
    conversion.FontTemplate.setFontWeight(QFont::Bold);
    conversion.FontTemplate.setForeground(Qt::red);
    conversion.FontMask = 4343;
    conversion.Apply(editor.edit);

    const QTextCharFormat changed = editor.FormatAt(0);
    EXPECT_EQ(changed.fontFamilies().toStringList(), QStringList({Q("Serif")}));
    EXPECT_EQ(changed.fontPointSize(), 20);
    EXPECT_EQ(changed.fontWeight(), QFont::Bold);
    EXPECT_EQ(changed.foreground().color(), QColor(Qt::red));
    // Text with StyleProtected compares equal to its format before Apply, so its italic stays and
    // no template value reaches it.
    EXPECT_EQ(editor.FormatAt(7), protectedFormat);
}

TEST(StyleConversion, MaskedFlagsAreSwitchedAsInTheTemplate) {
    QTextCharFormat text;
    text.setFontWeight(QFont::Bold);
    text.setFontItalic(true);
    text.setFontUnderline(true);
    text.setForeground(Qt::green);
    text.setAnchor(true);
    SetItemTag(text, Q("url=1"));

    TRichViewConversion conversion;
    conversion.FontTemplate.setFontItalic(true);
    conversion.FontTemplate.setFontStrikeOut(true);
    conversion.FontTemplate.setFontPointSize(30);
    // Each flag in the mask takes the template's value, whether on or off. Bold, underline and
    // anchor are off in the template and are cleared from the text. Italic and strike-out are
    // switched on.
    conversion.FontMask = fmBold | fmItalic | fmUnderline | fmStrikeOut | fmJump;
    const QTextCharFormat converted = conversion.ConvertFont(text);
    EXPECT_NE(converted.fontWeight(), QFont::Bold);
    EXPECT_TRUE(converted.fontItalic());
    EXPECT_FALSE(converted.fontUnderline());
    EXPECT_TRUE(converted.fontStrikeOut());
    EXPECT_FALSE(converted.isAnchor());
    EXPECT_EQ(converted.foreground().color(), QColor(Qt::green));    // colour not in the mask
    EXPECT_FALSE(converted.hasProperty(QTextFormat::FontPointSize)); // size not in the mask
    // The item tag is not touched by any of the masked flags.
    EXPECT_EQ(ItemTagOf(converted), Q("url=1"));
}

TEST(StyleConversion, CharacterSetIsCopiedOnlyWhenTheTemplateHasOne) {
    QTextCharFormat text;
    text.setProperty(RtfFontCharset, 204);
    TRichViewConversion conversion;
    conversion.FontMask = fmCharset;
    // With fmCharset in the mask but no charset in the template, the text keeps its own value 204.
    EXPECT_EQ(conversion.ConvertFont(text).intProperty(RtfFontCharset), 204);
    conversion.FontTemplate.setProperty(RtfFontCharset, 0);
    // Once the template has the property, even the value 0 is copied, and the property stays
    // present.
    EXPECT_EQ(conversion.ConvertFont(text).intProperty(RtfFontCharset), 0);
    EXPECT_TRUE(conversion.ConvertFont(text).hasProperty(RtfFontCharset));
}

TEST(StyleConversion, ParagraphsProtectedAndBordered) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("free"));
    QTextBlockFormat guarded;
    guarded.setProperty(ParaStyleProtected, true);
    guarded.setLeftMargin(3);
    cursor.insertBlock(guarded);
    cursor.insertText(Q("guarded"));
    QTextBlockFormat bordered;
    bordered.setProperty(ParaBorderSides, 15);
    bordered.setProperty(ParaBorderWidth, 3);
    bordered.setProperty(ParaBorderOffset, 4);
    bordered.setBottomMargin(20);
    cursor.insertBlock(bordered);
    cursor.insertText(Q("bordered"));
    editor.Select(0, editor.Doc().characterCount() - 1);

    TRichViewConversion conversion;
    conversion.ParaTemplate.setAlignment(Qt::AlignHCenter);
    conversion.ParaTemplate.setLeftMargin(1);
    conversion.ParaTemplate.setProperty(ParaKeepWithNext, true);
    // The protected paragraph keeps its whole format, left margin 3 included. The bordered one
    // takes the template's alignment, but its template margins are raised to clear the border.
    conversion.ParaMask = 39 | pmKeepWithNext;
    conversion.Apply(editor.edit);

    const QTextBlockFormat free = editor.Doc().findBlockByNumber(0).blockFormat();
    EXPECT_EQ(free.alignment(), Qt::AlignHCenter);
    EXPECT_EQ(free.leftMargin(), 1);
    EXPECT_TRUE(free.boolProperty(ParaKeepWithNext));
    EXPECT_EQ(editor.Doc().findBlockByNumber(1).blockFormat(), guarded);
    const QTextBlockFormat border = editor.Doc().findBlockByNumber(2).blockFormat();
    EXPECT_EQ(border.alignment(), Qt::AlignHCenter);
    EXPECT_EQ(border.leftMargin(), 6); // offset 4 + width 3 - 1
    EXPECT_EQ(border.rightMargin(), 6);
    EXPECT_EQ(border.topMargin(), 6);
    EXPECT_EQ(border.bottomMargin(), 20); // already clear of the border
}

TEST(StyleConversion, OneUndoTakesBackFontParagraphAndTags) {
    Editor editor;
    QTextCursor cursor(&editor.Doc());
    cursor.insertText(Q("one"), Tagged(Q("a=1")));
    cursor.insertBlock();
    cursor.insertText(Q("two"), QTextCharFormat());
    const QString before = editor.Doc().toHtml();
    editor.Select(1, 6);
    QSignalSpy undoSteps(&editor.Doc(), &QTextDocument::undoCommandAdded);

    TRichViewConversion conversion;
    conversion.FontTemplate.setFontWeight(QFont::Bold);
    conversion.FontMask = fmBold;
    conversion.ParaTemplate.setAlignment(Qt::AlignRight);
    conversion.ParaMask = pmAlignment;
    // Inside the selection, the tag "a=1" loses its "a" pair and gains url=9, so it reads "url=9".
    conversion.SetProperty(Q("url"), Q("9"));
    conversion.RemoveProperty(Q("a"));
    conversion.Apply(editor.edit);

    // Setting or removing a property turns on ApplyProperties in Options without the test setting
    // it.
    EXPECT_EQ(conversion.Options & TRichViewConversion::ApplyProperties,
              TRichViewConversion::ApplyProperties);
    EXPECT_EQ(editor.TagAt(0), Q("a=1")); // before the selection
    EXPECT_EQ(editor.TagAt(1), Q("url=9"));
    EXPECT_EQ(editor.TagAt(5), Q("url=9"));
    // "one" takes 0-2 and the separator 3, and "two" 4-6. The selection ends at 6, so the "o" at 6
    // keeps the empty tag it had.
    EXPECT_EQ(editor.TagAt(6), QString());
    EXPECT_EQ(editor.FormatAt(5).fontWeight(), QFont::Bold);
    EXPECT_EQ(editor.Doc().lastBlock().blockFormat().alignment(), Qt::AlignRight);
    // Font, paragraph and tag changes together add a single undo command, and one undo restores
    // the HTML exactly.
    EXPECT_EQ(undoSteps.count(), 1);

    editor.Doc().undo();
    EXPECT_EQ(editor.Doc().toHtml(), before);
    EXPECT_EQ(editor.TagAt(1), Q("a=1"));
}

TEST(StyleConversion, ARectangleOfCellsIsConvertedWhole) {
    Editor editor;
    QTextTable* table = QTextCursor(&editor.Doc()).insertTable(2, 2);
    const char* texts[] = {"aa", "bb", "cc", "dd"};
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(Q(texts[i]));
    // From the top right cell to the bottom left one: all four cells.
    editor.Select(table->cellAt(0, 1).firstPosition() + 1, table->cellAt(1, 0).firstPosition() + 1);
    // The selection runs from the top right cell to the bottom left one, which makes a rectangle
    // of cells rather than a text range.
    ASSERT_TRUE(editor.edit.textCursor().hasComplexSelection());
    TRichViewConversion conversion;
    conversion.FontTemplate.setFontWeight(QFont::Bold);
    conversion.FontMask = fmBold;
    conversion.SetProperty(Q("k"), Q("v"));
    conversion.Apply(editor.edit);
    for (int i = 0; i < 4; ++i) {
        const QTextTableCell cell = table->cellAt(i / 2, i % 2);
        for (int position : {cell.firstPosition(), cell.firstPosition() + 1}) {
            SCOPED_TRACE(position);
            EXPECT_EQ(editor.FormatAt(position).fontWeight(), QFont::Bold);
            EXPECT_EQ(editor.TagAt(position), Q("k=v"));
        }
    }
    // Converting the cells must not change their text.
    EXPECT_EQ(editor.Doc().toPlainText().remove(QChar::ParagraphSeparator).remove(Q("\n")),
              Q("aabbccdd"));
}

TEST(StyleConversion, WithoutSelectionTheFontIsForTyping) {
    Editor editor;
    QTextCursor(&editor.Doc()).insertText(Q("abc"));
    editor.Caret(1);
    TRichViewConversion conversion;
    conversion.FontTemplate.setFontItalic(true);
    conversion.FontMask = fmItalic;
    conversion.Apply(editor.edit);
    // With only a caret, the text already there keeps its format, and the template goes into the
    // format used for typing.
    EXPECT_FALSE(editor.FormatAt(0).fontItalic());
    EXPECT_TRUE(editor.edit.currentCharFormat().fontItalic());
}

} // namespace
} // namespace kvelo::richedit
