/*
 * Implements the editor's link, bookmark and format-conversion routines on top of RichDocument's
 * item walks: IterateRVSelections visits the items under the selection, and TItemList lists the
 * items of a container. A link is a "url" property in each item's tag plus link character
 * formatting, applied through TRichViewConversion so that a whole selection changes in one undo
 * group. Bookmarks are checkpoint objects, found by scanning the raw text for object characters.
 * Going to a bookmark scrolls to its line's y in document coordinates, and waits for the first
 * show when the document has not been laid out yet.
 */
#include "richedit/Routines.h"

#include "richedit/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <initializer_list>

namespace kvelo::richedit {

namespace {

const QString kUrl = QStringLiteral("url");
const QString kBookmarkPrefix = QStringLiteral("bm_");

QString UrlOf(const TRVItem& item) {
    return RV_GetItemProperty(ItemTagOf(item.Format), kUrl);
}

// The selected part of an item: the whole item when the selection is empty or
// a rectangle of table cells (whose corners need not be its first and last
// positions).
std::pair<int, int> SelectedPart(const TRVItem& item, const QTextCursor& selection) {
    if (!selection.hasSelection() || selection.hasComplexSelection()) return {item.Start, item.End};
    // For a plain selection the item is cut to the overlap, so an item from 10 to 20 under a
    // selection from 15 to 30 gives 15 to 20.
    return {std::max(item.Start, selection.selectionStart()),
            std::min(item.End, selection.selectionEnd())};
}

void SetCharFormat(QTextDocument& document, std::pair<int, int> range,
                   const QTextCharFormat& format) {
    QTextCursor cursor(&document);
    cursor.setPosition(range.first);
    // An empty range has no characters to format, so the block's own char format is set instead.
    if (range.first == range.second) {
        cursor.setBlockCharFormat(format);
        return;
    }
    cursor.setPosition(range.second, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// The format of the character at `position`.
QTextCharFormat FormatOfCharacter(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    // Walks the block's fragments. A position at the block's paragraph separator lies in no
    // fragment and yields a default format.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position)) return it.fragment().charFormat();
    return QTextCharFormat();
}

} // namespace

std::optional<TItemRef> RV_GetCurrentItemNo(const QTextEdit& editor) {
    // Takes the first item the selection walk visits and stops the walk at once; the result is
    // empty when nothing is visited.
    std::optional<TItemRef> current;
    IterateRVSelections(editor, [&](TItemVisit& visit) {
        current.emplace(TItemRef{visit.Data, visit.Index});
        visit.Stop = true;
    });
    return current;
}

QString RV_GetCurrentHyperLink(const QTextEdit& editor) {
    const auto current = RV_GetCurrentItemNo(editor);
    return current ? UrlOf(current->Item()) : QString();
}

namespace {

// The last item, from `index` in `step` direction, of the run of items
// linking to `url`; checkpoints inside the run do not break it.
int EndOfLink(const TItemList& data, int index, int step, const QString& url) {
    int end = index;
    // Example: items text(A), checkpoint, text(A), text(B), walked from index 0 forward. The
    // checkpoint is skipped, index 2 extends the run, and the url B stops it, so the result is 2.
    for (int i = index + step; i >= 0 && i < data.Count(); i += step) {
        const TRVItem& item = data.Item(i);
        if (item.Kind == ItemKind::Checkpoint) continue;
        if (item.Kind == ItemKind::Table || UrlOf(item) != url) break;
        end = i;
    }
    return end;
}

} // namespace

void RV_SelectCurrentHyperLink(QTextEdit& editor) {
    const auto current = RV_GetCurrentItemNo(editor);
    if (!current) return;
    const QString url = UrlOf(current->Item());
    if (url.isEmpty()) return;
    // A link may run over paragraphs: look at the whole container.
    const TItemList data = TItemList::Around(*editor.document(), current->Item().Start);
    // The current item is found again in the container by its start position.
    int index = 0;
    while (data.Item(index).Start != current->Item().Start)
        ++index;
    QTextCursor cursor = editor.textCursor();
    // The anchor goes to the run's first start and the position to its last end, so the selection
    // covers the whole link.
    cursor.setPosition(data.Item(EndOfLink(data, index, -1, url)).Start);
    cursor.setPosition(data.Item(EndOfLink(data, index, +1, url)).End, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

void RV_SetHyperLink(QTextEdit& editor, const QString& target) {
    TRichViewConversion conversion;
    // Sets blue, underlined anchor text. The mask limits the change to underline, colour and the
    // link flag. The url property makes Apply rewrite the tags of the selected items, and an empty
    // target removes the url instead.
    conversion.FontTemplate.setForeground(QColor(0, 0, 255));
    conversion.FontTemplate.setFontUnderline(true);
    conversion.FontTemplate.setAnchor(true);
    conversion.FontMask = fmUnderline | fmColor | fmJump;
    conversion.Options = TRichViewConversion::MakeHotPictures;
    conversion.SetProperty(kUrl, target);
    conversion.Apply(editor);
}

void RV_DeleteHyperLink(QTextEdit& editor) {
    // The whole link is selected first, so every item of the run loses its url, not only the item
    // at the caret.
    RV_SelectCurrentHyperLink(editor);
    TRichViewConversion conversion;
    // Underline and the link flag are absent from the template: the mask clears them.
    conversion.FontTemplate.setForeground(QColor(0, 0, 0));
    conversion.FontMask = fmUnderline | fmColor | fmJump;
    conversion.Options = TRichViewConversion::MakePlainPictures;
    conversion.RemoveProperty(kUrl);
    conversion.Apply(editor);
}

void RV_InsertHyperLink(QTextEdit& editor, const QString& text, const QString& target) {
    // Nothing is inserted when the selection walk finds no item.
    if (!RV_GetCurrentItemNo(editor)) return;
    // One undo group covers the removal, the insertion and the link formatting.
    TUndoGroup group(editor.document());
    QTextCursor cursor = editor.textCursor();
    cursor.removeSelectedText();
    const int start = cursor.position();
    cursor.insertText(text, TypingFormat(cursor.charFormat()));
    // Selecting back over the new text makes RV_SetHyperLink apply to exactly that text.
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    RV_SetHyperLink(editor, target);
}

namespace {

// Calls `visit` for every checkpoint in document order until it returns false.
// Document order is the item order of a depth-first walk: table cells follow
// one another row by row. Only object characters are looked at, so that this
// stays cheap in a long document.
template <typename Visit> void ForEachCheckpoint(const QTextDocument& document, Visit visit) {
    const QString text = document.toRawText(); // one character per document position
    for (qsizetype i = text.indexOf(QChar(kObjectChar)); i >= 0;
         i = text.indexOf(QChar(kObjectChar), i + 1)) {
        // The format of each object character tells checkpoints from pictures.
        const QTextCharFormat format = FormatOfCharacter(document, int(i));
        if (IsCheckpoint(format) &&
            !visit(TCheckpoint{int(i), format.stringProperty(CheckpointName)}))
            return;
    }
}

} // namespace

std::optional<TCheckpoint> RV_FindBookmarkByName(const QTextDocument& document,
                                                 const QString& name) {
    std::optional<TCheckpoint> found;
    ForEachCheckpoint(document, [&](const TCheckpoint& checkpoint) {
        // A name matches as given or with the bm_ prefix, compared with case. The first match in
        // document order wins.
        if (checkpoint.Name != name && checkpoint.Name != kBookmarkPrefix + name) return true;
        found = checkpoint;
        return false;
    });
    return found;
}

QVector<TCheckpoint> RV_GetBookmarks(const QTextDocument& document) {
    QVector<TCheckpoint> checkpoints;
    ForEachCheckpoint(document, [&](const TCheckpoint& checkpoint) {
        checkpoints << checkpoint;
        return true;
    });
    return checkpoints;
}

int RV_GetBookMarkY(const QTextEdit& editor, const TCheckpoint& checkpoint) {
    const QTextDocument& document = *editor.document();
    // The checkpoint is checked against the document first, so a position moved by later edits
    // yields -1 instead of another object's y.
    const QTextCharFormat format = FormatOfCharacter(document, checkpoint.Position);
    if (!IsCheckpoint(format) || format.stringProperty(CheckpointName) != checkpoint.Name)
        return -1;
    const QTextBlock block = document.findBlock(checkpoint.Position);
    // The block's rectangle is in document coordinates, table cells and the rows above included.
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLine line =
        block.layout()->lineForTextPosition(checkpoint.Position - block.position());
    // The line's y is relative to its block. When the position has no valid line, the block's top
    // is used.
    return qRound(blockRect.top() + (line.isValid() ? line.y() : 0));
}

namespace {

// Goes to a bookmark once the editor is shown: before that QTextEdit has not
// laid its document out, so there is no position to scroll to. It goes after
// the show event, in which QTextEdit scrolls to its caret. One per editor.
class GotoBookmarkOnShow : public QObject {
public:
    // Parented to the editor, so it is deleted with it; Cancel finds it by this object name.
    GotoBookmarkOnShow(QTextEdit& editor, const QString& name) : QObject(&editor), name_(name) {
        setObjectName(QStringLiteral("GotoBookmarkOnShow"));
        editor.installEventFilter(this);
    }

    static void Cancel(QTextEdit& editor) {
        delete editor.findChild<GotoBookmarkOnShow*>(QStringLiteral("GotoBookmarkOnShow"),
                                                     Qt::FindDirectChildrenOnly);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    auto* editor = static_cast<QTextEdit*>(parent());
                    const QString name = name_;
                    // The waiter deletes itself before the goto runs. Cancel then finds nothing,
                    // and if the document is still not laid out, a fresh waiter is installed.
                    delete this;
                    RV_GotoBookmark(*editor, name);
                },
                Qt::QueuedConnection);
        }
        // The show event always goes on to the editor.
        return false;
    }

private:
    QString name_;
};

bool IsLaidOut(const QTextEdit& editor) {
    // A document whose page width is still 0 is taken as not laid out.
    return editor.document()->pageSize().width() > 0;
}

} // namespace

void RV_GotoBookmark(QTextEdit& editor, const QString& name) {
    // Any pending goto is dropped first, so only the latest request takes effect.
    GotoBookmarkOnShow::Cancel(editor);
    const auto checkpoint = RV_FindBookmarkByName(*editor.document(), name);
    if (!checkpoint) return;
    if (!IsLaidOut(editor)) {
        new GotoBookmarkOnShow(editor, name);
        return;
    }
    const int y = RV_GetBookMarkY(editor, *checkpoint);
    // A y of -1 means the checkpoint no longer matches, and then nothing scrolls.
    if (y >= 0) editor.verticalScrollBar()->setValue(y);
}

void RV_InsertBookMark(QTextEdit& editor, const QString& name) {
    // The typing format is taken before the insert, while the caret still has the text's format.
    const QTextCharFormat typing = TypingFormat(editor.currentCharFormat());
    QTextCursor cursor = editor.textCursor();
    // The selection is dropped, so the checkpoint goes in at the caret instead of replacing the
    // selected text.
    cursor.clearSelection();
    InsertCheckpoint(cursor, name);
    editor.setTextCursor(cursor);
    editor.setCurrentCharFormat(typing); // typing goes on in the text's format
}

void RV_RemoveBookmark(QTextEdit& editor, const QString& name) {
    FindAndExecute(
        editor,
        [&](const TItemList& data, int index) {
            const TRVItem& item = data.Item(index);
            // Here names compare without case, unlike in RV_FindBookmarkByName, and no bm_ prefix
            // is tried.
            return item.Kind == ItemKind::Checkpoint &&
                   item.Format.stringProperty(CheckpointName).compare(name, Qt::CaseInsensitive) ==
                       0;
        },
        [](QTextEdit& holder, const TItemList& data, int index) {
            QTextCursor cursor(holder.document());
            // The item's whole range is removed.
            cursor.setPosition(data.Item(index).Start);
            cursor.setPosition(data.Item(index).End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
}

namespace {

// The format properties each mask bit stands for. A property the template
// lacks is removed, which switches flags such as bold or underline off,
// unless the entry keeps the text's own value then (a character set is
// known only for fonts that came from RTF).
template <typename Bit> struct MaskProperties {
    Bit Bits;
    std::initializer_list<int> Properties;
    bool KeepWhenAbsent = false;
};

const MaskProperties<uint32_t> kFontProperties[] = {
    {fmName, {QTextFormat::FontFamilies, QTextFormat::FontFamily}},
    {fmSize, {QTextFormat::FontPointSize, QTextFormat::FontPixelSize}},
    {fmCharset, {RtfFontCharset}, true},
    {fmBold, {QTextFormat::FontWeight}},
    {fmItalic, {QTextFormat::FontItalic}},
    {fmUnderline, {QTextFormat::FontUnderline, QTextFormat::TextUnderlineStyle}},
    {fmStrikeOut, {QTextFormat::FontStrikeOut}},
    {fmOverline, {QTextFormat::FontOverline}},
    {fmAllCaps, {QTextFormat::FontCapitalization}},
    {fmSubSuperScript, {QTextFormat::TextVerticalAlignment}},
    {fmVShift, {QTextFormat::TextBaselineOffset}},
    {fmColor, {QTextFormat::ForegroundBrush}},
    {fmJump, {QTextFormat::IsAnchor}},
    {fmCharScale, {QTextFormat::FontStretch}},
    {fmCharSpacing, {QTextFormat::FontLetterSpacing, QTextFormat::FontLetterSpacingType}},
    {fmLanguage, {CharLanguage}},
};

const MaskProperties<uint64_t> kParaProperties[] = {
    {pmFirstIndent, {QTextFormat::TextIndent}},
    {pmLeftIndent, {QTextFormat::BlockLeftMargin}},
    {pmRightIndent, {QTextFormat::BlockRightMargin}},
    {pmSpaceBefore, {QTextFormat::BlockTopMargin}},
    {pmSpaceAfter, {QTextFormat::BlockBottomMargin}},
    {pmAlignment, {QTextFormat::BlockAlignment}},
    {pmLineSpacing, {QTextFormat::LineHeight, QTextFormat::LineHeightType}},
    {pmNoWrap, {QTextFormat::BlockNonBreakableLines}},
    {pmReadOnly, {ParaReadOnly}},
    {pmStyleProtect, {ParaStyleProtected}},
    {pmKeepLinesTogether, {ParaKeepLinesTogether}},
    {pmKeepWithNext, {ParaKeepWithNext}},
};

// Copies the properties of each selected entry from the template and clears those the template
// lacks. For example, mask fmBold with a template lacking FontWeight clears the weight, so the
// text becomes normal.
template <typename Format, typename Bit, size_t N>
Format CopyMasked(Format format, const Format& from, Bit mask,
                  const MaskProperties<Bit> (&table)[N]) {
    for (const auto& entry : table) {
        if (!(mask & entry.Bits)) continue;
        for (int property : entry.Properties) {
            if (from.hasProperty(property))
                format.setProperty(property, from.property(property));
            else if (!entry.KeepWhenAbsent)
                format.clearProperty(property);
        }
    }
    return format;
}

// A bordered paragraph keeps its text clear of the border: each indent and
// spacing at least the border offset plus the border width minus 1.
void KeepClearOfBorder(QTextBlockFormat& format) {
    if (format.intProperty(ParaBorderSides) == 0) return;
    // Example: an offset of 3 and a width of 2 give at least 4, so a left margin of 1 becomes 4
    // and one of 6 stays 6.
    const qreal least =
        format.intProperty(ParaBorderOffset) + format.intProperty(ParaBorderWidth) - 1;
    for (int property : {QTextFormat::BlockLeftMargin, QTextFormat::BlockTopMargin,
                         QTextFormat::BlockRightMargin, QTextFormat::BlockBottomMargin})
        if (format.doubleProperty(property) < least) format.setProperty(property, least);
}

} // namespace

void TRichViewConversion::SetProperty(const QString& name, const QString& value) {
    // An empty value removes the property instead. Other values are stored as name=value pairs for
    // ConvertTag.
    if (value.isEmpty())
        RemoveProperty(name);
    else
        SetProperties << name + QLatin1Char('=') + value;
}

void TRichViewConversion::RemoveProperty(const QString& name) {
    RemoveProperties << name;
}

void TRichViewConversion::Apply(QTextEdit& editor) {
    TUndoGroup group(editor.document());
    // Fonts are changed first, then paragraphs, then tags, all in one undo group.
    if (FontMask) ApplyFont(editor);
    if (ParaMask) ApplyParagraphs(editor);
    // Any property to set or remove turns ApplyProperties on, so the item pass runs.
    if (!SetProperties.isEmpty() || !RemoveProperties.isEmpty()) Options |= ApplyProperties;
    if (Options & (MakePlainPictures | MakeHotPictures | ApplyProperties)) ApplyToItems(editor);
}

QTextCharFormat TRichViewConversion::ConvertFont(const QTextCharFormat& format) const {
    return CopyMasked(format, FontTemplate, FontMask, kFontProperties);
}

QTextBlockFormat TRichViewConversion::ConvertParagraph(const QTextBlockFormat& format) const {
    QTextBlockFormat converted = CopyMasked(format, ParaTemplate, ParaMask, kParaProperties);
    KeepClearOfBorder(converted);
    return converted;
}

QString TRichViewConversion::ConvertTag(const TRVItem& item) const {
    QString tag = ItemTagOf(item.Format);
    // Pictures lose their url under MakePlainPictures before properties apply, so a url set in the
    // same conversion still wins.
    if ((Options & MakePlainPictures) && item.Kind == ItemKind::Picture)
        tag = RV_SetItemProperty(tag, kUrl, QString());
    if (!(Options & ApplyProperties)) return tag;
    for (const QString& pair : SetProperties) {
        // The pair is split at the first '=', so values may themselves contain '='.
        const int equals = pair.indexOf(QLatin1Char('='));
        tag = RV_SetItemProperty(tag, pair.left(equals), pair.mid(equals + 1));
    }
    // Removals run after sets, so a name given to both ends up removed.
    for (const QString& name : RemoveProperties)
        tag = RV_SetItemProperty(tag, name, QString());
    return tag;
}

void TRichViewConversion::ApplyFont(QTextEdit& editor) const {
    const QTextCursor selection = editor.textCursor();
    if (!selection.hasSelection()) { // the format of what is typed next
        const QTextCharFormat typing = TypingFormat(editor.currentCharFormat());
        // A protected style is left as it is, for typing and for selected items alike.
        if (!typing.boolProperty(StyleProtected)) editor.setCurrentCharFormat(ConvertFont(typing));
        return;
    }
    IterateRVSelections(editor, [&](TItemVisit& visit) {
        const TRVItem& item = visit.Item();
        // Only text items take font changes; pictures and other items keep theirs.
        if (item.Kind != ItemKind::Text || item.Format.boolProperty(StyleProtected)) return;
        const QTextCharFormat converted = ConvertFont(item.Format);
        // Items whose format does not change are not written back.
        if (converted != item.Format)
            SetCharFormat(*editor.document(), SelectedPart(item, selection), converted);
    });
}

void TRichViewConversion::ApplyParagraphs(QTextEdit& editor) const {
    QTextDocument& document = *editor.document();
    // A paragraph holds several items, so the set of block numbers makes sure each paragraph is
    // converted once.
    QSet<int> done;
    IterateRVSelections(editor, [&](TItemVisit& visit) {
        if (visit.Item().Kind == ItemKind::Table) return;
        const QTextBlock block = document.findBlock(visit.Item().Start);
        if (done.contains(block.blockNumber())) return;
        done.insert(block.blockNumber());
        const QTextBlockFormat format = block.blockFormat();
        if (format.boolProperty(ParaStyleProtected)) return;
        const QTextBlockFormat converted = ConvertParagraph(format);
        if (converted != format) QTextCursor(block).setBlockFormat(converted);
    });
}

void TRichViewConversion::ApplyToItems(QTextEdit& editor) const {
    const QTextCursor selection = editor.textCursor();
    IterateRVSelections(editor, [&](TItemVisit& visit) {
        const TRVItem& item = visit.Item();
        // Tables, checkpoints and empty items are left alone, so a link never tags a bookmark.
        if (item.Kind == ItemKind::Table || item.Kind == ItemKind::Checkpoint || item.IsEmpty())
            return;
        const QString tag = ConvertTag(item);
        // Only items whose tag changes are written back, each over its selected part.
        if (tag == ItemTagOf(item.Format)) return;
        QTextCharFormat format = item.Format;
        SetItemTag(format, tag);
        SetCharFormat(*editor.document(), SelectedPart(item, selection), format);
    });
}

} // namespace kvelo::richedit
