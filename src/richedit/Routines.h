// Link and bookmark routines of the editor, and the style conversion that
// applies font, paragraph and item-property changes to the selection as one
// undoable step. They work on a QTextEdit (or its document) without showing it.
//
// Links: a link target is a document address ("12345", "12345#A_1", "#A_1");
// inside the document it is the "url" property of the item tags. Bookmarks are
// checkpoints named "bm_" + the user-visible name.
#pragma once

#include "richedit/ItemTags.h"
#include "richedit/RvItems.h"

#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVector>

#include <cstdint>
#include <optional>

class QTextDocument;
class QTextEdit;

namespace kvelo::richedit {


// The item at the caret (the first selected item when there is a selection)
// in the part of its container around the selection (TItemList::Slice).
struct TItemRef {
    TItemList Data;
    int Index;

    const TRVItem& Item() const { return Data.Item(Index); }
};
std::optional<TItemRef> RV_GetCurrentItemNo(const QTextEdit& editor);

// The "url" of the item at the caret (of the selection's start), "" if none.
QString RV_GetCurrentHyperLink(const QTextEdit& editor);
// Widens the selection over the whole link around the caret.
void RV_SelectCurrentHyperLink(QTextEdit& editor);
// The selection becomes a link to `target` (blue, underlined); pictures become hot.
void RV_SetHyperLink(QTextEdit& editor, const QString& target);
// Removes the link around the caret (black, no style); hot pictures become plain.
void RV_DeleteHyperLink(QTextEdit& editor);
// Inserts `text` at the caret as a link to `target`, one undo step.
void RV_InsertHyperLink(QTextEdit& editor, const QString& text, const QString& target);

struct TCheckpoint {
    int Position = -1; // document position of the checkpoint character
    QString Name;      // as stored, "bm_" included
};

// The first checkpoint in document order (table cells row by row) named
// `name` or "bm_" + `name` (exact comparison).
std::optional<TCheckpoint> RV_FindBookmarkByName(const QTextDocument& document,
                                                 const QString& name);
// Every checkpoint in document order.
QVector<TCheckpoint> RV_GetBookmarks(const QTextDocument& document);
// Vertical position of a checkpoint in the editor's document coordinates; -1 if gone.
int RV_GetBookMarkY(const QTextEdit& editor, const TCheckpoint& checkpoint);
// Scrolls the editor to the checkpoint found by RV_FindBookmarkByName; unknown names do nothing.
// An editor that has not laid its document out yet (never shown) scrolls when it is shown.
void RV_GotoBookmark(QTextEdit& editor, const QString& name);
// Inserts a checkpoint called `name` at the caret (undoable).
void RV_InsertBookMark(QTextEdit& editor, const QString& name);
// Removes the first checkpoint whose name equals `name` ignoring case (undoable).
void RV_RemoveBookmark(QTextEdit& editor, const QString& name);

// Font mask bits (a text style's properties) and paragraph mask bits.
enum FontMaskBit : uint32_t {
    fmName = 1u << 0,
    fmSize = 1u << 1,
    fmCharset = 1u << 2,
    fmUnicode = 1u << 3,
    fmBold = 1u << 4,
    fmItalic = 1u << 5,
    fmUnderline = 1u << 6,
    fmStrikeOut = 1u << 7,
    fmOverline = 1u << 8,
    fmAllCaps = 1u << 9,
    fmSubSuperScript = 1u << 10,
    fmVShift = 1u << 11,
    fmColor = 1u << 12,
    fmJump = 1u << 14,
    fmCharScale = 1u << 21,
    fmCharSpacing = 1u << 24,
    fmLanguage = 1u << 30,
};
enum ParaMaskBit : uint64_t {
    pmFirstIndent = 1ull << 0,
    pmLeftIndent = 1ull << 1,
    pmRightIndent = 1ull << 2,
    pmSpaceBefore = 1ull << 3,
    pmSpaceAfter = 1ull << 4,
    pmAlignment = 1ull << 5,
    pmLineSpacing = 1ull << 8,
    pmNoWrap = 1ull << 27,
    pmReadOnly = 1ull << 28,
    pmStyleProtect = 1ull << 29,
    pmKeepLinesTogether = 1ull << 31,
    pmKeepWithNext = 1ull << 32,
};

// Applies template values chosen by masks, and item properties, to the
// selection of an editor as one undo step. Text with StyleProtected (and
// paragraphs with ParaStyleProtected) is left alone.
class TRichViewConversion {
public:
    enum Option : int { MakePlainPictures = 1, MakeHotPictures = 2, ApplyProperties = 4 };

    int Options = 0;
    QTextCharFormat FontTemplate;
    QTextBlockFormat ParaTemplate;
    uint32_t FontMask = 0;
    uint64_t ParaMask = 0;
    QStringList SetProperties;    // name=value
    QStringList RemoveProperties; // names

    void SetProperty(const QString& name, const QString& value);
    void RemoveProperty(const QString& name);
    void Apply(QTextEdit& editor);

    // What Apply makes of one format or item tag.
    QTextCharFormat ConvertFont(const QTextCharFormat& format) const;
    QTextBlockFormat ConvertParagraph(const QTextBlockFormat& format) const;
    QString ConvertTag(const TRVItem& item) const;

private:
    void ApplyFont(QTextEdit& editor) const;
    void ApplyParagraphs(QTextEdit& editor) const;
    void ApplyToItems(QTextEdit& editor) const;
};

} // namespace kvelo::richedit
