/*
 * Maps pictures, checkpoints and item tags onto QTextCharFormat properties carried by U+FFFC
 * object characters, and reads them back. PictureFormat and PictureOf are inverses: properties at
 * their default are not stored and come back as that default when read. TypingFormat strips the
 * object properties again so text typed next to an object is plain text. VisibleText walks the
 * blocks to give the readable text without checkpoints.
 */
#include "richedit/RichDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace kvelo::richedit {

bool IsPicture(const QTextFormat& format) {
    return format.objectType() == PictureObject;
}

bool IsCheckpoint(const QTextFormat& format) {
    return format.objectType() == CheckpointObject;
}

QTextCharFormat TypingFormat(QTextCharFormat format) {
    format.clearProperty(QTextFormat::ObjectType);
    // Clears two contiguous enum ranges, CheckpointName through PictureMappingMode and
    // RtfPictureGoalW through RtfPictureWidthBytes; ItemTag, StyleProtected and RtfFontCharset lie
    // outside them and stay with typed text. A property added inside either range is cleared as
    // well.
    for (int property = CheckpointName; property <= PictureMappingMode; ++property)
        format.clearProperty(property);
    for (int property = RtfPictureGoalW; property <= RtfPictureWidthBytes; ++property)
        format.clearProperty(property);
    return format;
}

QString ItemTagOf(const QTextFormat& format) {
    return format.stringProperty(ItemTag);
}

void SetItemTag(QTextCharFormat& format, const QString& tag) {
    // An empty tag removes the property, matching ItemTagOf's "" for an absent one.
    if (tag.isEmpty())
        format.clearProperty(ItemTag);
    else
        format.setProperty(ItemTag, tag);
}

void InsertCheckpoint(QTextCursor& cursor, const QString& name) {
    QTextCharFormat format;
    format.setObjectType(CheckpointObject);
    format.setProperty(CheckpointName, name);
    // Inserted as text, so the checkpoint is an ordinary editable, undoable character carrying the
    // name.
    cursor.insertText(QString(QChar(kObjectChar)), format);
}

QTextCharFormat PictureFormat(const TRichPicture& picture) {
    QTextCharFormat format;
    format.setObjectType(PictureObject);
    // An external picture carries no bytes; its name is what the resolver looks up.
    if (!picture.External) format.setProperty(PictureBytes, picture.Bytes);
    format.setProperty(PictureKind, picture.Kind);
    if (!picture.Name.isEmpty()) format.setProperty(PictureName, picture.Name);
    if (picture.External) format.setProperty(PictureExternal, true);
    format.setProperty(PictureWidth, picture.Width);
    format.setProperty(PictureHeight, picture.Height);
    // Zero extents and mapping mode 1 are not stored; PictureOf reads absent ints as 0 and an
    // absent mapping mode as 1, giving the same picture back.
    if (picture.ExtentW) format.setProperty(PictureExtentW, picture.ExtentW);
    if (picture.ExtentH) format.setProperty(PictureExtentH, picture.ExtentH);
    if (picture.MappingMode != 1) format.setProperty(PictureMappingMode, picture.MappingMode);
    SetItemTag(format, picture.Tag);
    return format;
}

TRichPicture PictureOf(const QTextFormat& format) {
    TRichPicture picture;
    picture.Bytes = format.property(PictureBytes).toByteArray();
    picture.Kind = format.intProperty(PictureKind);
    picture.Name = format.stringProperty(PictureName);
    picture.External = format.boolProperty(PictureExternal);
    picture.Width = format.intProperty(PictureWidth);
    picture.Height = format.intProperty(PictureHeight);
    picture.ExtentW = format.intProperty(PictureExtentW);
    picture.ExtentH = format.intProperty(PictureExtentH);
    picture.MappingMode =
        format.hasProperty(PictureMappingMode) ? format.intProperty(PictureMappingMode) : 1;
    picture.Tag = ItemTagOf(format);
    return picture;
}

void InsertPicture(QTextCursor& cursor, const TRichPicture& picture) {
    cursor.insertText(QString(QChar(kObjectChar)), PictureFormat(picture));
}

QString VisibleText(const QTextDocument& document) {
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A newline goes before every block but the first; table cells are blocks, so they are
        // separated the same way.
        if (block != document.begin()) text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Checkpoints are left out; pictures stay as their U+FFFC.
            if (IsCheckpoint(fragment.charFormat())) continue;
            text += fragment.text();
        }
    }
    return text;
}

} // namespace kvelo::richedit
