/*
 * Drives a TRichEdit widget with simulated key presses and viewport grabs. It checks Tab and
 * Backtab navigation in tables and that Tab falls back to normal editing outside tables or when
 * read-only. It also checks that the view switches reach the document and any document set later,
 * and that paragraph borders and the table grid are painted. Pixel checks count exact colours in
 * the grabbed viewport, so the expected colours must match the painted ones exactly.
 */
#include "richedit/RichEdit.h"

#include "richedit/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

namespace kvelo::richedit {
namespace {

// (row, column) of the cell the editor's cursor is in.
std::pair<int, int> CellOfCursor(TRichEdit& editor) {
    const QTextCursor cursor = editor.textCursor();
    // Assumes the cursor is inside a table; currentTable is used without a null check.
    const QTextTableCell cell = cursor.currentTable()->cellAt(cursor);
    return {cell.row(), cell.column()};
}

TEST(RichEdit, TabMovesBetweenCellsAndAddsARowAfterTheLast) {
    TRichEdit editor;
    QTextCursor cursor(editor.document());
    QTextTable* table = cursor.insertTable(2, 3);
    table->mergeCells(0, 0, 1, 2); // the first row: a wide cell and one more
    editor.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // Row 0 holds the wide cell (0,0) and cell (0,2), so Tab skips the covered (0,1). After the
    // last cell (1,2) a row is added and the cursor goes to (2,0).
    const std::pair<int, int> forward[] = {{0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (const auto& expected : forward) {
        QTest::keyClick(&editor, Qt::Key_Tab);
        EXPECT_EQ(CellOfCursor(editor), expected);
    }
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().text(), QString());

    // Backtab from the new row goes back to (1,2) and keeps the added row.
    QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(CellOfCursor(editor), std::make_pair(1, 2));
    // cellAt(0,1) returns the wide merged cell, so the cursor is already in the first cell.
    editor.setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(CellOfCursor(editor), std::make_pair(0, 0));
    QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier); // stays in the first cell
    EXPECT_EQ(CellOfCursor(editor), std::make_pair(0, 0));

    // One undo removes the added row, so adding it was a single undo step.
    editor.undo();
    EXPECT_EQ(table->rows(), 2);
}

TEST(RichEdit, TabOutsideTablesAndInReadingModeIsLeftToTheEditor) {
    TRichEdit editor;
    QTest::keyClick(&editor, Qt::Key_Tab);
    // Outside a table, Tab inserts a tab character.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("\t"));

    QTextTable* table = QTextCursor(editor.document()).insertTable(1, 1);
    editor.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    editor.setReadOnly(true);
    // In a read-only editor Tab must not add a row, even in the last cell.
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(table->rows(), 1);
}

TEST(RichEdit, ViewSwitchesReachTheDocument) {
    TRichEdit editor;
    QTextCursor cursor(editor.document());
    InsertCheckpoint(cursor, QStringLiteral("bm_A"));
    // The width the checkpoint handler gives a checkpoint: zero while bookmarks are hidden and
    // positive once they are shown.
    const auto checkpointWidth = [&editor] {
        const QTextFormat format = editor.document()->begin().begin().fragment().charFormat();
        return editor.document()
            ->documentLayout()
            ->handlerForObject(CheckpointObject)
            ->intrinsicSize(editor.document(), 0, format)
            .width();
    };
    const auto marks = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    EXPECT_EQ(checkpointWidth(), 0);
    EXPECT_FALSE(editor.document()->defaultTextOption().flags() & marks);

    editor.SetShowBookmarks(true);
    editor.SetShowSpecialCharacters(true);
    EXPECT_GT(checkpointWidth(), 0);
    EXPECT_EQ(editor.document()->defaultTextOption().flags() & marks, marks);

    // A new document gets the switches as they are.
    QTextDocument other;
    QTextCursor(&other).insertText(QStringLiteral("x"));
    // SetDocument applies the current switches to the new document and installs the picture
    // handler in its layout.
    editor.SetDocument(&other);
    EXPECT_EQ(other.defaultTextOption().flags() & marks, marks);
    EXPECT_NE(other.documentLayout()->handlerForObject(PictureObject), nullptr);
    editor.SetDocument(new QTextDocument(&editor)); // before `other` goes
}

// Pixels of `colour` in what the editor shows.
int CountPixels(TRichEdit& editor, const QColor& colour) {
    // Counts only exact colour matches, so anti-aliased edges in other shades are not counted.
    const QImage image = editor.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

TEST(RichEdit, PaintsParagraphBordersFromTheBlockFormat) {
    const QColor blue(0, 0, 255);
    const struct {
        int sides;
        bool drawn;
    } cases[] = {{0, false}, {1, true}, {2 | 8, true}, {15, true}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.sides);
        TRichEdit editor;
        editor.resize(300, 200);
        QTextBlockFormat format;
        format.setProperty(ParaBorderSides, item.sides);
        format.setProperty(ParaBorderWidth, 2);
        format.setProperty(ParaBorderColor, blue);
        format.setProperty(ParaBorderOffset, 2);
        format.setLeftMargin(10);
        QTextCursor cursor(editor.document());
        cursor.setBlockFormat(format);
        cursor.insertText(QStringLiteral("framed paragraph"));
        EXPECT_EQ(CountPixels(editor, blue) > 0, item.drawn);
    }
}

TEST(RichEdit, TableGridShowsOnlyOnBorderlessTables) {
    // The tests expect the grid in exactly this grey; table borders here are black, so grey pixels
    // can only come from the grid.
    const QColor grid(150, 150, 150);
    for (const double border : {0.0, 1.0}) {
        SCOPED_TRACE(border);
        TRichEdit editor;
        editor.resize(300, 200);
        QTextTableFormat format;
        format.setBorder(border);
        format.setBorderBrush(Qt::black);
        QTextCursor(editor.document()).insertTable(2, 2, format);
        editor.SetShowTableGrid(true);
        // The grid shows only on the borderless table.
        EXPECT_EQ(CountPixels(editor, grid) > 0, border == 0);
        editor.SetShowTableGrid(false);
        // Turning the switch off removes the grid again.
        EXPECT_EQ(CountPixels(editor, grid), 0);
    }
}

} // namespace
} // namespace kvelo::richedit
