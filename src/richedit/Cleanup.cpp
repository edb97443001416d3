/*
 * Runs the editor's clean-up conversions on a QTextEdit's document, most of them inside a
 * TUndoGroup so that each forms one undo step. Blank forms are found by scanning for "~" markers
 * in ConvertNextBlank, which turns the markers into blanks, selects the items between them and
 * hands that selection to ConvertToDOSBlank, which moves it into a borderless fixed-width one-cell
 * table. The picture and tag passes first collect their work with IterateRVItems and then apply it
 * through cursors over character ranges. ConvertOldDocument chains font names, top-level tables,
 * blank forms and pictures in that order, each switched on by an option bit.
 */
#include "richedit/Cleanup.h"

#include "richedit/Routines.h"
#include "richedit/RvItems.h"
#include "rtfengine/model/Image.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>

#include <cmath>

namespace kvelo::richedit {

namespace {

const QString kUrl = QStringLiteral("url");
const QChar kBlankMarker = QLatin1Char('~');

// Repainting suspended while it lives.
class PaintSuspension {
public:
    // The constructor remembers whether the viewport was updating, and the destructor restores
    // that state rather than switching updates on, so a suspension nested in another leaves the
    // outer one in force.
    explicit PaintSuspension(QTextEdit& editor)
        : viewport_(*editor.viewport()), was_(viewport_.updatesEnabled()) {
        viewport_.setUpdatesEnabled(false);
    }
    ~PaintSuspension() { viewport_.setUpdatesEnabled(was_); }
    PaintSuspension(const PaintSuspension&) = delete;
    PaintSuspension& operator=(const PaintSuspension&) = delete;

private:
    QWidget& viewport_;
    bool was_;
};

// The anchor sits at start and the position at end, so the cursor selects the characters between
// them and setCharFormat or insertText on it acts on exactly that range.
QTextCursor Range(QTextDocument& document, int start, int end) {
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

// Blocks are compared by the frame holding them, so a block in a table cell never matches one in
// the surrounding text, and an invalid block (past the document's end) never matches anything.
bool InSameFrame(const QTextBlock& a, const QTextBlock& b) {
    return a.isValid() && b.isValid() &&
           QTextCursor(a).currentFrame() == QTextCursor(b).currentFrame();
}

// Qt puts a table between two blocks of its own; the empty ones it split off
// around an inserted table are merged into their neighbours, so that the
// table takes the place of the text it replaced.
void MergeEmptyBlocksAround(QTextTable& table) {
    QTextDocument& document = *table.document();
    // A block of length 1 holds only its block separator, so it is empty.
    const QTextBlock after = document.findBlock(table.lastPosition() + 1);
    if (after.length() == 1 && InSameFrame(after, after.next())) {
        // The next block's format is copied in before the separator is deleted, so the paragraph
        // that follows keeps its look once the two blocks merge.
        QTextCursor cursor(after);
        cursor.setBlockFormat(after.next().blockFormat());
        cursor.deleteChar();
    }
    // Deleting the character before the empty block's start removes the preceding separator and
    // joins the empty block to the block before the table.
    const QTextBlock before = document.findBlock(table.firstPosition() - 1);
    if (before.length() == 1 && InSameFrame(before, before.previous()))
        QTextCursor(before).deletePreviousChar();
}

// Two item lists share a container when they name the same table, row and column.
bool SameContainer(const TItemList& a, const TItemList& b) {
    return a.Table() == b.Table() && a.Row() == b.Row() && a.Column() == b.Column();
}

// The width of the widest line of [start, end), text only, each run in its font.
qreal WidestLine(const QTextDocument& document, int start, int end) {
    // Widths are summed per block, so each paragraph counts as one line; a blank form does not
    // wrap, so that is the line it will show.
    qreal widest = 0;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        qreal line = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Images and other object characters are skipped, so only text adds to the width.
            if (fragment.charFormat().isImageFormat() ||
                fragment.charFormat().objectType() != QTextFormat::NoObject)
                continue;
            // from and to clip the fragment to [start, end) in its own offsets; a fragment at 10
            // of length 8 with start 12 and end 15 measures text.mid(2, 3).
            const int from = std::max(start, fragment.position()) - fragment.position();
            const int to =
                std::min(end, fragment.position() + fragment.length()) - fragment.position();
            if (to > from)
                line += QFontMetricsF(fragment.charFormat().font())
                            .horizontalAdvance(fragment.text().mid(from, to - from));
        }
        widest = std::max(widest, line);
    }
    return widest;
}

// Border, padding, spacing and margin are all zero so that the cell's inner width equals the table
// width, and the ceiling keeps a fractional width from cutting the widest line short.
QTextTableFormat BlankFormTableFormat(qreal widthPx) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    format.setMargin(0);
    format.setAlignment(Qt::AlignHCenter);
    format.setWidth(QTextLength(QTextLength::FixedLength, std::ceil(widthPx)));
    return format;
}

// The item of `data` holding `position`; -1 when none does.
int ItemAt(const TItemList& data, int position) {
    // Items are half-open [Start, End) ranges and the first item that holds the position wins.
    for (int i = 0; i < data.Count(); ++i)
        if (data.Item(i).Start <= position && position < data.Item(i).End) return i;
    return -1;
}

// The character is overwritten in its own format, so the blank that replaces a marker keeps the
// marker's font.
void ReplaceCharacter(QTextDocument& document, int position, const QString& with) {
    QTextCursor cursor = Range(document, position, position + 1);
    cursor.insertText(with, cursor.charFormat());
}

// Converts the first blank form from `from` and moves `from` past its opening
// marker; false when there is none or the conversion has to stop.
bool ConvertNextBlank(QTextEdit& editor, int& from, const TBlankNotify& notify, bool& stop) {
    QTextDocument& document = *editor.document();
    // The search starts at `from`, so markers already turned into blanks are not met again.
    const QTextCursor open = document.find(QString(kBlankMarker), from);
    if (open.isNull()) return false;
    const int start = open.selectionStart();
    // The items of the container holding the opening marker; the closing marker has to lie in the
    // same one.
    const TItemList data = TItemList::Around(document, start);
    const QTextCursor closeHit = document.find(QString(kBlankMarker), start + 1);
    const int close = closeHit.isNull() ? -1 : closeHit.selectionStart();
    // A closing marker in another cell or outside the table sets `stop` and returns before this
    // pair is touched, so ConvertAllBlanks ends without removing any markers.
    if (close >= 0 && !SameContainer(data, TItemList::Around(document, close))) {
        notify(TBlankMessage::PlaceError);
        stop = true;
        return false;
    }
    if (close < 0) notify(TBlankMessage::NoEnd);
    // Each marker is replaced one character for one, so every offset in `data` still holds after
    // the replacement.
    ReplaceCharacter(document, start, QStringLiteral(" "));
    if (close >= 0) ReplaceCharacter(document, close, QStringLiteral(" "));
    // The form runs from the item after the opening marker's item to the
    // start of the closing marker's item (to the end of the container without one).
    const int startItem = ItemAt(data, start);
    int end = 0;
    if (close >= 0) {
        // With items [0,5), [5,12) and [12,20), an opening marker at 4 and a closing one at 15,
        // startItem is 0 and the form covers [5, 12).
        end = data.Item(ItemAt(data, close)).Start;
    } else {
        const TRVItem& last = data.Item(data.Count() - 1);
        // Without a closing marker a last text item is taken whole, while any other last item is
        // left out of the form.
        end = last.Kind == ItemKind::Text ? last.End : last.Start;
    }
    // Nothing is converted when no item lies between the markers.
    if (startItem + 1 < data.Count() && data.Item(startItem + 1).Start < end) {
        editor.setTextCursor(Range(document, data.Item(startItem + 1).Start, end));
        ConvertToDOSBlank(editor);
    }
    // The closing marker is already a blank, so the next search finds the opening marker of the
    // following pair.
    from = start + 1;
    return true;
}

void RemoveMarkers(QTextDocument& document) {
    // After each removal the search resumes at the cursor's position, which is where the removed
    // marker stood.
    for (QTextCursor hit = document.find(QString(kBlankMarker)); !hit.isNull();
         hit = document.find(QString(kBlankMarker), hit.position()))
        hit.removeSelectedText();
}

QTextCharFormat PictureFormatAt(const QTextDocument& document, int position) {
    // The format of the fragment holding `position`; an empty format when no fragment holds it.
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position)) return it.fragment().charFormat();
    return {};
}

// A bitmap or metafile the document carries, as its best form; none for others.
std::optional<TRichPicture> BestFormOf(const TRichPicture& picture) {
    const auto kind = static_cast<TPictureKind>(picture.Kind);
    // External pictures and ones that are already JPEG or PNG are left alone; the others are
    // rendered at their display size and re-encoded by ConvertToBestFormat.
    if (picture.External || kind == TPictureKind::Jpeg || kind == TPictureKind::Png)
        return std::nullopt;
    const QImage image = PictureImage(picture, PictureDisplaySize(picture));
    if (image.isNull()) return std::nullopt;
    TRichPicture best = ConvertToBestFormat(image);
    if (best.Bytes.isEmpty()) return std::nullopt;
    // For a metafile the stored size becomes the pixel size of the rendered image.
    if (IsMetafilePicture(picture)) {
        best.Width = image.width();
        best.Height = image.height();
    }
    return best;
}

bool IsBlankOrControl(QChar c) {
    // Every code unit up to U+0020 counts: the space and all C0 control characters.
    return c.unicode() <= 0x20;
}

QString TrimBlanksAndControls(const QString& text) {
    int from = 0, to = int(text.size());
    while (from < to && IsBlankOrControl(text[from]))
        ++from;
    while (to > from && IsBlankOrControl(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// The tag with what stands before its first "#" trimmed.
QString RepairedTag(const QString& tag) {
    // With the tag " \tname=a #b", the part before "#" trims to "name=a" and the result is
    // "name=a#b"; a tag without "#" comes back as it is.
    const int hash = int(tag.indexOf(QLatin1Char('#')));
    if (hash < 0) return tag;
    return TrimBlanksAndControls(tag.left(hash)) + tag.mid(hash);
}

QTextCharFormat FixedItemFormat(const TRVItem& item) {
    QTextCharFormat format = item.Format;
    const QString tag = ItemTagOf(format);
    // Only text items that are not yet anchors and whose tag has a "url" value are made anchors;
    // the tag is repaired in every case, and FixHyperlinks compares the result with the item's
    // format to decide whether to rewrite it.
    if (item.Kind == ItemKind::Text && !format.isAnchor() &&
        !RV_GetItemProperty(tag, kUrl).isEmpty())
        format.setAnchor(true);
    SetItemTag(format, RepairedTag(tag));
    return format;
}

void ReplaceFontNames(QTextDocument& document) {
    // Every family name in this table is mapped to the name next to it.
    static const std::pair<const char*, const char*> names[] = {
        {"Vazuri Times New Roman Uz", "Times New Roman"}, {"Vazuri Courier New Uz", "Courier New"}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat format = it.fragment().charFormat();
            QStringList families = format.fontFamilies().toStringList();
            bool changed = false;
            for (QString& family : families)
                for (const auto& [from, to] : names)
                    if (family == QLatin1String(from)) {
                        family = QLatin1String(to);
                        changed = true;
                    }
            // Only fragments whose family list changed get a new format, set over exactly the
            // fragment's range.
            if (!changed) continue;
            format.setFontFamilies(families);
            Range(document, it.fragment().position(),
                  it.fragment().position() + it.fragment().length())
                .setCharFormat(format);
        }
    }
}

// Removes the "*" a table's first cell starts with (the trimmed rest becomes
// the first item's text); false when it starts otherwise.
bool RemoveLeadingStar(QTextTable& table) {
    // Only a first item of text is tested. Its whole text is replaced by the trimmed text without
    // the star, in the item's format, so "  *Note " becomes "Note".
    const TItemList cell = TItemList::OfCell(table, 0, 0);
    if (cell.Count() == 0 || cell.Item(0).Kind != ItemKind::Text) return false;
    const TRVItem& first = cell.Item(0);
    QTextCursor cursor = Range(*table.document(), first.Start, first.End);
    const QString text = cursor.selectedText().trimmed();
    if (!text.startsWith(QLatin1Char('*'))) return false;
    cursor.insertText(text.mid(1), first.Format);
    return true;
}

// The table's width becomes 100 % and each column its share of the first
// row's pixel widths.
void MakeWidthsRelative(QTextTable& table) {
    QTextTableFormat format = table.format();
    QVector<QTextLength> widths = format.columnWidthConstraints();
    qreal total = 0;
    // Only fixed constraints add to the total, and columns without one get 0 %; widths of 300 and
    // 100 px become 75 % and 25 %.
    for (const QTextLength& width : widths)
        if (width.type() == QTextLength::FixedLength) total += width.rawValue();
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Without any fixed width, or with a constraint count that differs from the column count, only
    // the table width becomes 100 %.
    if (total > 0 && widths.size() == table.columns()) {
        for (QTextLength& width : widths) {
            const qreal px = width.type() == QTextLength::FixedLength ? width.rawValue() : 0;
            width = QTextLength(QTextLength::PercentageLength, std::round(px / total * 100));
        }
        format.setColumnWidthConstraints(widths);
    }
    table.setFormat(format);
}

void ConvertTopLevelTable(QTextTable& table, int options) {
    QTextTableFormat format = table.format();
    // Centring comes before the star test, so a starred table is still centred but keeps its
    // widths.
    if (options & odCentreTables) {
        format.setAlignment(Qt::AlignHCenter);
        table.setFormat(format);
    }
    if (RemoveLeadingStar(table)) return;
    if ((options & odRelativeWidths) && format.width().type() != QTextLength::PercentageLength)
        MakeWidthsRelative(table);
}

QVector<QTextTable*> TopLevelTables(const QTextDocument& document) {
    QVector<QTextTable*> tables;
    // Only the items of the document body are inspected, so tables nested in cells are not
    // returned.
    const TItemList body = TItemList::OfDocument(document);
    for (int i = 0; i < body.Count(); ++i)
        if (body.Item(i).Kind == ItemKind::Table) tables << body.Item(i).Table;
    return tables;
}

void CollectTables(QTextFrame& frame, bool inCell, QVector<std::pair<QTextTable*, bool>>& tables) {
    for (QTextFrame* child : frame.childFrames()) {
        auto* table = qobject_cast<QTextTable*>(child);
        if (table) tables.append({table, inCell});
        // The walk is depth-first, and inCell turns true below any table, so every table in a
        // table's frames, at any depth, is marked as being in a cell.
        CollectTables(*child, inCell || table, tables);
    }
}

bool SetFormatIfChanged(QTextTable& table, const QTextTableFormat& format) {
    // Comparing first lets FormatMainTable report only real changes.
    if (format == table.format()) return false;
    table.setFormat(format);
    return true;
}

} // namespace

void ConvertToDOSBlank(QTextEdit& editor) {
    QTextCursor selection = editor.textCursor();
    // Complex selections, which cover cells of a table, are refused.
    if (!selection.hasSelection() || selection.hasComplexSelection()) return;
    QTextDocument& document = *editor.document();
    const int start = selection.selectionStart();
    int end = selection.selectionEnd();
    // A selection ending at a paragraph's start leaves that paragraph out.
    if (end - 1 > start && document.findBlock(end).position() == end) --end;
    // Start and end have to lie in the same cell or in the same body text.
    if (!SameContainer(TItemList::Around(document, start), TItemList::Around(document, end)))
        return;
    TUndoGroup group(&document);
    // The table is as wide as the widest line plus one blank of the document's default font.
    const qreal width = WidestLine(document, start, end) +
                        QFontMetricsF(document.defaultFont()).horizontalAdvance(QLatin1Char(' '));
    QTextCursor cursor = Range(document, start, end);
    // The selection is kept as a fragment, removed, and pasted into the new table's single cell
    // with its formatting.
    const QTextDocumentFragment fragment = cursor.selection();
    cursor.removeSelectedText();
    QTextTable* table = cursor.insertTable(1, 1, BlankFormTableFormat(width));
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.insertFragment(fragment);
    MergeEmptyBlocksAround(*table);
    // The cell's content is selected again so that the paragraph conversion below acts on it
    // alone.
    QTextCursor content = table->cellAt(0, 0).firstCursorPosition();
    content.setPosition(table->cellAt(0, 0).lastCursorPosition().position(),
                        QTextCursor::KeepAnchor);
    editor.setTextCursor(content);
    TRichViewConversion conversion;
    conversion.ParaTemplate.setAlignment(Qt::AlignLeft);
    conversion.ParaTemplate.setNonBreakableLines(true);
    // The mask selects only the alignment and no-wrap settings of the template for the conversion
    // to apply.
    conversion.ParaMask = pmAlignment | pmNoWrap;
    conversion.Apply(editor);
}

void ConvertAllBlanks(QTextEdit& editor, const TBlankNotify& notify) {
    PaintSuspension suspension(editor);
    QTextDocument& document = *editor.document();
    TUndoGroup group(&document);
    int from = 0;
    bool stop = false;
    // The loop runs until no opening marker is left or a pair crosses a container boundary.
    while (ConvertNextBlank(editor, from, notify, stop)) {
    }
    // After a pair crosses a boundary, the markers stay in the document and the caret is not
    // moved.
    if (stop) return;
    RemoveMarkers(document);
    // The caret moves to the document's start, dropping the selection the last conversion left.
    QTextCursor caret(&document);
    editor.setTextCursor(caret);
}

int ConvertBmpToJpg(QTextEdit& editor) {
    QVector<TPictureReplacement> replacements;
    // Pictures are collected first and replaced afterwards; each replacement changes one object
    // character's format only, so the collected positions still hold.
    IterateRVItems(TItemList::OfDocument(*editor.document()), 0, [&](TItemVisit& visit) {
        if (visit.Item().Kind != ItemKind::Picture) return;
        if (auto best = BestFormOf(PictureOf(visit.Item().Format)))
            replacements.append({visit.Item().Start, std::move(*best)});
    });
    ReplacePictures(editor, replacements);
    // This counts the queued replacements; ReplacePictures passes over any position that no longer
    // holds a picture.
    return int(replacements.size());
}

bool FixHyperlinks(QTextEdit& editor) {
    QVector<std::pair<TRVItem, QTextCharFormat>> fixes;
    IterateRVItems(TItemList::OfDocument(*editor.document()), 0, [&](TItemVisit& visit) {
        const TRVItem& item = visit.Item();
        // Tables, empty items and items without a tag are skipped.
        if (item.Kind == ItemKind::Table || item.IsEmpty() || ItemTagOf(item.Format).isEmpty())
            return;
        const QTextCharFormat fixed = FixedItemFormat(item);
        if (fixed != item.Format) fixes.append({item, fixed});
    });
    QTextDocument& document = *editor.document();
    TUndoGroup group(&document);
    for (const auto& [item, format] : fixes)
        Range(document, item.Start, item.End).setCharFormat(format);
    return !fixes.isEmpty();
}

void ConvertOldDocument(QTextEdit& editor, int options, const TBlankNotify& notify) {
    QTextDocument& document = *editor.document();
    TUndoGroup group(&document);
    if (options & odFontNames) ReplaceFontNames(document);
    // The top-level tables are listed before the blank forms are converted, so the tables those
    // forms add are neither centred nor given relative widths.
    for (QTextTable* table : TopLevelTables(document))
        ConvertTopLevelTable(*table, options);
    if (options & odBlankForms) ConvertAllBlanks(editor, notify);
    if (options & odPictures) ConvertBmpToJpg(editor);
}

bool FormatMainTable(QTextEdit& editor) {
    QTextDocument& document = *editor.document();
    QVector<std::pair<QTextTable*, bool>> tables;
    CollectTables(*document.rootFrame(), false, tables);
    TUndoGroup group(&document);
    bool changed = false;
    for (const auto& [table, inCell] : tables) {
        QTextTableFormat format = table->format();
        // A top-level table with other than two columns is left alone, while tables inside cells
        // are changed whatever their column count.
        if (!inCell && table->columns() != 2) continue;
        if (!inCell)
            format.setColumnWidthConstraints(
                {QTextLength(QTextLength::FixedLength, kMainTableTextPx),
                 QTextLength(QTextLength::FixedLength, kMainTableMarginPx)});
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        changed |= SetFormatIfChanged(*table, format);
    }
    return changed;
}

QVector<TPictureEntry> ListPictures(const QTextDocument& document) {
    QVector<TPictureEntry> pictures;
    IterateRVItems(TItemList::OfDocument(document), 0, [&](TItemVisit& visit) {
        if (visit.Item().Kind != ItemKind::Picture) return;
        QString name = visit.Item().Format.stringProperty(PictureName);
        // An unnamed picture is numbered by its place among all pictures listed so far, so a named
        // picture followed by an unnamed one gives "Pic_2".
        if (name.isEmpty()) name = QStringLiteral("Pic_%1").arg(pictures.size() + 1);
        pictures.append({name, visit.Item().Start});
    });
    return pictures;
}

void ReplacePictures(QTextEdit& editor, const QVector<TPictureReplacement>& replacements) {
    QTextDocument& document = *editor.document();
    TUndoGroup group(&document);
    for (const TPictureReplacement& replacement : replacements) {
        const QTextCharFormat original = PictureFormatAt(document, replacement.Position);
        // A position that no longer holds a picture is skipped.
        if (!IsPicture(original)) continue;
        Range(document, replacement.Position, replacement.Position + 1)
            .setCharFormat(ReplacedPictureFormat(original, replacement.Converted));
    }
}

} // namespace kvelo::richedit
