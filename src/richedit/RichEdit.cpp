/*
 * A QTextEdit that applies the editor's view switches to its document and paints what Qt's layout
 * does not: paragraph borders, page-break lines and a dotted grid for borderless tables. The
 * constructor, SetDocument and every setter but SetShowTableGrid go through ApplyViewSwitches,
 * which sets the special-character flags, reinstalls the object handlers and checkpoint visibility
 * on the current document and repaints. paintEvent lets QTextEdit paint first and draws the
 * decorations over it. Tab and Shift+Tab inside an editable table move between cells instead of
 * inserting text.
 */
#include "richedit/RichEdit.h"

#include "richedit/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

namespace kvelo::richedit {
namespace {

const QColor kGridColour(150, 150, 150);
const QColor kPageBreakColour(120, 120, 120);

// Only tables with no positive border width, or with style None, get the helper grid.
bool HasNoBorder(const QTextTable& table) {
    const QTextTableFormat format = table.format();
    return format.border() <= 0 || format.borderStyle() == QTextFrameFormat::BorderStyle_None;
}

// The next cell's top-left position after `cell` in reading order, or an
// invalid cell after the last one.
QTextTableCell NextCell(QTextTable& table, const QTextTableCell& cell) {
    // Starts past the cell's column span in its row; later rows start at column 0. A position
    // counts only when the cell there starts at it, so spanned positions are skipped. In a 2×2
    // table, from (0,1) the column becomes 2, the row moves on and (1,0) is returned.
    int row = cell.row(), column = cell.column() + cell.columnSpan();
    for (; row < table.rows(); ++row, column = 0)
        for (; column < table.columns(); ++column) {
            const QTextTableCell next = table.cellAt(row, column);
            if (next.row() == row && next.column() == column) return next;
        }
    return {};
}

QTextTableCell PreviousCell(QTextTable& table, const QTextTableCell& cell) {
    // The same walk backwards: one column left, then rows upward from the last column; before the
    // first cell the result is invalid.
    int row = cell.row(), column = cell.column() - 1;
    for (; row >= 0; --row, column = table.columns() - 1)
        for (; column >= 0; --column) {
            const QTextTableCell previous = table.cellAt(row, column);
            if (previous.row() == row && previous.column() == column) return previous;
        }
    return {};
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    ApplyViewSwitches();
}

void TRichEdit::SetDocument(QTextDocument* document) {
    setDocument(document);
    ApplyViewSwitches();
}

void TRichEdit::SetPictureResolver(IPictureResolver* resolver) {
    resolver_ = resolver;
    ApplyViewSwitches();
}

void TRichEdit::SetShowSpecialCharacters(bool show) {
    showSpecialCharacters_ = show;
    ApplyViewSwitches();
}

void TRichEdit::SetShowTableGrid(bool show) {
    showTableGrid_ = show;
    // The grid is drawn only by PaintDecorations, not by the document, so a repaint is enough.
    viewport()->update();
}

void TRichEdit::SetShowBookmarks(bool show) {
    showBookmarks_ = show;
    ApplyViewSwitches();
}

void TRichEdit::ApplyViewSwitches() {
    QTextDocument& doc = *document();
    QTextOption option = doc.defaultTextOption();
    const QTextOption::Flags marks =
        QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    option.setFlags(showSpecialCharacters_ ? option.flags() | marks : option.flags() & ~marks);
    // The document's option is set only when the flags differ.
    if (option.flags() != doc.defaultTextOption().flags()) doc.setDefaultTextOption(option);
    // Handlers and checkpoint visibility live on the document, so they are installed again on each
    // call, also after a document change.
    InstallObjectHandlers(doc, resolver_);
    SetShowCheckpoints(doc, showBookmarks_);
    viewport()->update();
}

void TRichEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    PaintDecorations();
}

// Paragraph borders, page breaks and the grid of borderless tables of the
// blocks on screen, drawn over what QTextEdit painted.
void TRichEdit::PaintDecorations() {
    QPainter painter(viewport());
    // Layout rectangles are in document coordinates; shifting by the scroll values places them in
    // the viewport.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Only the blocks from the one at the viewport's top-left to the one at its bottom-right are
    // visited.
    const QTextBlock last = cursorForPosition(viewport()->rect().bottomRight()).block();
    // A table's cells are many blocks; the set keeps each table once for the grid.
    QSet<QTextTable*> tables;
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        PaintParagraphBorder(painter, block);
        if (showSpecialCharacters_) PaintPageBreak(painter, block);
        if (auto* table = QTextCursor(block).currentTable()) tables.insert(table);
        if (block == last) break;
    }
    if (!showTableGrid_) return;
    for (QTextTable* table : std::as_const(tables))
        if (HasNoBorder(*table)) PaintTableGrid(painter, *table);
}

void TRichEdit::PaintParagraphBorder(QPainter& painter, const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    const int sides = format.intProperty(ParaBorderSides);
    if (sides == 0) return;
    // The pen is at least 1 pixel wide.
    const int width = std::max(1, format.intProperty(ParaBorderWidth));
    const int offset = format.intProperty(ParaBorderOffset);
    // The block rectangle is shrunk by the margins to the text, then grown by the offset.
    const QRectF text = document()->documentLayout()->blockBoundingRect(block).adjusted(
        format.leftMargin(), format.topMargin(), -format.rightMargin(), -format.bottomMargin());
    const QRectF box = text.adjusted(-offset, -offset, offset, offset);
    QColor colour = format.colorProperty(ParaBorderColor);
    if (!colour.isValid()) colour = palette().color(QPalette::Text);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
    // ParaBorderSides is a bitmask: 10 = 2 | 8 draws the top and bottom lines only.
    if (sides & 1) painter.drawLine(box.topLeft(), box.bottomLeft());
    if (sides & 2) painter.drawLine(box.topLeft(), box.topRight());
    if (sides & 4) painter.drawLine(box.topRight(), box.bottomRight());
    if (sides & 8) painter.drawLine(box.bottomLeft(), box.bottomRight());
}

void TRichEdit::PaintPageBreak(QPainter& painter, const QTextBlock& block) {
    if (!(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) return;
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    painter.setPen(QPen(kPageBreakColour, 1, Qt::DashLine));
    // A dashed line across the text width at the top of the block that starts a new page.
    painter.drawLine(QPointF(0, rect.top()), QPointF(document()->textWidth(), rect.top()));
}

// Dotted lines around every cell: the column and row edges are where the
// cells' content starts, less padding; the table's box closes them.
void TRichEdit::PaintTableGrid(QPainter& painter, QTextTable& table) {
    QAbstractTextDocumentLayout& layout = *document()->documentLayout();
    const QRectF box = layout.frameBoundingRect(&table);
    // One more edge than columns or rows; each starts at the box's right or bottom edge, so the
    // last entry closes the grid and std::min pulls the others in.
    QList<qreal> left(table.columns() + 1, box.right()), top(table.rows() + 1, box.bottom());
    for (int row = 0; row < table.rows(); ++row)
        for (int column = 0; column < table.columns(); ++column) {
            // On a spanned position cellAt gives the spanning cell, so that cell's own row and
            // column index the edges.
            const QTextTableCell cell = table.cellAt(row, column);
            const QRectF content = layout.blockBoundingRect(cell.firstCursorPosition().block());
            const qreal padding = table.format().cellPadding();
            left[cell.column()] = std::min(left[cell.column()], content.left() - padding);
            top[cell.row()] = std::min(top[cell.row()], content.top() - padding);
        }
    // The first edges are the table box's own, not a cell's content less padding.
    left[0] = box.left();
    top[0] = box.top();
    painter.setPen(QPen(kGridColour, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < table.rows(); ++row)
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // Spanned positions are skipped so each cell is drawn once from its top-left, reaching
            // the edge after its span; the -1 keeps its right and bottom lines inside that edge.
            if (cell.row() != row || cell.column() != column) continue;
            painter.drawRect(
                QRectF(QPointF(left[column], top[row]),
                       QPointF(left[column + cell.columnSpan()], top[row + cell.rowSpan()]))
                    .adjusted(0, 0, -1, -1));
        }
}

// Tab goes to the next cell, adding a row after the last; Shift+Tab goes back.
bool TRichEdit::MoveBetweenCells(bool backwards) {
    QTextCursor cursor = textCursor();
    QTextTable* table = cursor.currentTable();
    // Outside a table or in a read-only editor the key is left to QTextEdit.
    if (!table || isReadOnly()) return false;
    const QTextTableCell cell = table->cellAt(cursor);
    QTextTableCell target = backwards ? PreviousCell(*table, cell) : NextCell(*table, cell);
    // Forward from the last cell a row is appended and the cursor goes to its first cell; backward
    // from the first cell there is no target and the cursor stays.
    if (!target.isValid() && !backwards) {
        table->appendRows(1);
        target = table->cellAt(table->rows() - 1, 0);
    }
    if (target.isValid()) setTextCursor(target.firstCursorPosition());
    // True even when nothing moved, so the key is consumed and no tab is typed into the cell.
    return true;
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    // Plain Tab only; Shift+Tab arrives as Key_Backtab.
    const bool tab = event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier;
    const bool backtab = event->key() == Qt::Key_Backtab;
    if ((tab || backtab) && MoveBetweenCells(backtab)) return;
    QTextEdit::keyPressEvent(event);
}

} // namespace kvelo::richedit
