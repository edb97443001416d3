/*
 * Checks two RichDocument helpers: a picture turned into a char format and back keeps every field,
 * and VisibleText drops checkpoints while keeping a picture as the object character.
 */
#include "richedit/RichDocument.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace kvelo::richedit {
namespace {

TEST(RichDocument, PictureFormatKeepsEveryField) {
    TRichPicture picture;
    picture.Bytes = QByteArray("\x89PNG", 4);
    picture.Kind = 5;
    picture.Name = QStringLiteral("00123");
    picture.Width = 40;
    picture.Height = 30;
    picture.ExtentW = 1000;
    picture.ExtentH = 750;
    picture.MappingMode = 8;
    picture.Tag = QStringLiteral("url=12345");
    // PictureFormat and PictureOf must give back every field set here, and External stays false
    // for an embedded picture.
    const TRichPicture back = PictureOf(PictureFormat(picture));
    EXPECT_EQ(back.Bytes, picture.Bytes);
    EXPECT_EQ(back.Kind, 5);
    EXPECT_EQ(back.Name, picture.Name);
    EXPECT_FALSE(back.External);
    EXPECT_EQ(back.Width, 40);
    EXPECT_EQ(back.Height, 30);
    EXPECT_EQ(back.ExtentW, 1000);
    EXPECT_EQ(back.ExtentH, 750);
    EXPECT_EQ(back.MappingMode, 8);
    EXPECT_EQ(back.Tag, picture.Tag);
}

TEST(RichDocument, VisibleTextLeavesOutCheckpointsButKeepsPictures) {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("ab"));
    InsertCheckpoint(cursor, QStringLiteral("bm_A"));
    cursor.insertText(QStringLiteral("c"));
    cursor.insertBlock();
    InsertPicture(cursor, TRichPicture{});
    // The checkpoint between b and c leaves no character, the block break becomes a newline and
    // the picture becomes kObjectChar.
    EXPECT_EQ(VisibleText(document), QStringLiteral("abc\n") + QChar(kObjectChar));
}

} // namespace
} // namespace kvelo::richedit
