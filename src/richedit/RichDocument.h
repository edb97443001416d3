// How an editor document keeps what QTextDocument has no word for: item tags,
// checkpoints (named positions), pictures (carried or named by a document id,
// drawn by the program's own picture code, metafiles included), paragraph
// borders and protected styles. Every part of the editor (native format, RTF
// bridge, routines, frame) reads and writes these through this header.
//
// Representation:
// - An item tag is the QString property ItemTag of a character format: the
//   comma text of name=value pairs ("url=12345#A_1"); absent when the item has
//   no properties. Text and pictures carry tags; a link is text (or a "hot"
//   picture) whose tag has a "url".
// - A checkpoint is one object replacement character (U+FFFC) whose format
//   has object type CheckpointObject and the property CheckpointName (stored
//   as in the body, "bm_" included). Being a character, it survives editing,
//   copy and undo; it is drawn with no width unless markers are shown.
// - A picture is one object replacement character of object type
//   PictureObject with the Picture* properties.
// - A page break is QTextBlockFormat::PageBreak_AlwaysBefore on the block
//   after it; a horizontal rule is a block with
//   QTextFormat::BlockTrailingHorizontalRulerWidth.
// - Tables are QTextTable (spans, widths as QTextLength percent or fixed,
//   per-side cell borders of QTextTableCellFormat, cell backgrounds).
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>

class QTextDocument;

namespace kvelo::richedit {

enum Property : int {
    // Character formats.
    ItemTag = QTextFormat::UserProperty + 1, // QString, comma text of name=value
    StyleProtected,                          // bool: font conversions leave the text alone
    CheckpointName,                          // QString, on a checkpoint object
    PictureBytes,      // QByteArray: the picture as carried (absent when external)
    PictureKind,       // int: kvelo::TPictureKind
    PictureName,       // QString: its name; a decimal document id when external
    PictureExternal,   // bool: bytes not carried, fetched from the catalogue by name
    PictureWidth,      // int: display width in pixels at natural size
    PictureHeight,     // int: display height in pixels at natural size
    PictureExtentW,    // int: \picw as written (0.01 mm for metafiles, pixels for bitmaps)
    PictureExtentH,    // int: \pich as written
    PictureMappingMode, // int: \wmetafileN mapping mode, 1..8

    // Block formats.
    ParaBorderSides = QTextFormat::UserProperty + 40, // int: 1 left, 2 top, 4 right, 8 bottom
    ParaBorderWidth,    // int pixels
    ParaBorderColor,    // QColor
    ParaBorderOffset,   // int pixels between text and border
    ParaStyleProtected, // bool: paragraph conversions leave the paragraph alone

    // What the RTF engine's model holds and Qt has no word for, kept so that
    // RTF -> editor -> RTF gives the same RTF.
    RtfFontCharset = QTextFormat::UserProperty + 20, // int, char: \fcharset of the run's font
    RtfPictureGoalW,      // int, picture: \picwgoal in twips
    RtfPictureGoalH,      // int, picture: \pichgoal in twips
    RtfPictureScaleX,     // int, picture: \picscalex in percent
    RtfPictureScaleY,     // int, picture: \picscaley in percent
    RtfPictureWidthBytes, // int, picture: \wbmwidthbytes of a DIB
    RtfTableLeftTwips,    // int, table: \trleft
    RtfTableGapTwips,     // int, table: \trgaph
    RtfTableWidthTwips,   // int, table: width of a percent table's \cellx grid
    RtfRowHeightTwips,    // int, cell: \trrh of the row the cell starts in
    RtfPageBreakOnly,     // bool, block: an empty block that only carries a page break
    RtfGridFiller,        // bool, cell: fills a hole of Qt's rectangular grid; no RTF cell

    // Style conversion: what Qt's formats have no property for.
    ParaReadOnly = QTextFormat::UserProperty + 80, // bool, block: the paragraph is not to be edited
    ParaKeepLinesTogether,                         // bool, block
    ParaKeepWithNext,                              // bool, block
    CharLanguage,                                  // int, char: language id (RTF \lang)
};

enum ObjectType : int {
    PictureObject = QTextFormat::UserObject + 1,
    CheckpointObject,
};

// The character that stands for a picture or a checkpoint.
constexpr char16_t kObjectChar = 0xFFFC;

bool IsPicture(const QTextFormat& format);
bool IsCheckpoint(const QTextFormat& format);

// The format for text typed next to `format`: without what makes a character
// a picture or a checkpoint (Qt clears only the object type, so typing after
// a picture would otherwise carry its bytes and name).
QTextCharFormat TypingFormat(QTextCharFormat format);

// The tag of a format ("" when it has none); setting "" removes the property.
QString ItemTagOf(const QTextFormat& format);
void SetItemTag(QTextCharFormat& format, const QString& tag);

// Every change made to a document while it lives is one undo step, also
// when one throws.
class TUndoGroup {
public:
    explicit TUndoGroup(QTextDocument* document) : cursor_(document) { cursor_.beginEditBlock(); }
    ~TUndoGroup() { cursor_.endEditBlock(); }
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;

private:
    QTextCursor cursor_;
};

// Inserts a checkpoint named `name` at the cursor (one undo step when the
// cursor's document records undo).
void InsertCheckpoint(QTextCursor& cursor, const QString& name);

// A picture as the document holds it.
struct TRichPicture {
    QByteArray Bytes; // empty when External
    int Kind = 1;     // kvelo::TPictureKind (Png by default)
    QString Name;
    bool External = false;
    int Width = 0; // display size in pixels at natural size; 0 = the picture's own
    int Height = 0;
    int ExtentW = 0;
    int ExtentH = 0;
    int MappingMode = 1;
    QString Tag; // item tag ("url=..." makes it a hot picture)
};

QTextCharFormat PictureFormat(const TRichPicture& picture);
TRichPicture PictureOf(const QTextFormat& format);
void InsertPicture(QTextCursor& cursor, const TRichPicture& picture);

// The document's text as a reader sees it: checkpoints left out, pictures as
// U+FFFC, paragraphs and table cells separated by "\n".
QString VisibleText(const QTextDocument& document);

// Answers pictures a document names but does not carry.
class IPictureResolver {
public:
    virtual ~IPictureResolver() = default;
    // The bytes and kind of the picture called `name`; false when there is none.
    virtual bool Resolve(const QString& name, QByteArray& bytes, int& kind) = 0;
};

// Makes `document` draw its pictures (metafiles as vectors, the invalid-picture
// image for what cannot be shown) and checkpoints. `resolver` may be null and
// must outlive the document's use of it. Call again after setDocumentLayout.
void InstallObjectHandlers(QTextDocument& document, IPictureResolver* resolver);
// Whether checkpoints are drawn as small markers (the "show bookmarks" switch).
void SetShowCheckpoints(QTextDocument& document, bool show);

} // namespace kvelo::richedit
