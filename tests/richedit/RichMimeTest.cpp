// The editor's clipboard data: what a selection gives, and what is inserted
// from mime data or a whole body, each as one undo step.
#include "richedit/RichMime.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace kvelo::richedit {
namespace {

// "Hello " + a bold link "world" with a checkpoint before it.
void FillSample(QTextDocument& document) {
    // The checkpoint sits between "Hello " and "world", so copying must carry an object character
    // that has no visible text. "world" is both bold and tagged as a link, so each clipboard
    // format shows which of the two it keeps.
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Hello "));
    InsertCheckpoint(cursor, QStringLiteral("bm_A"));
    QTextCharFormat link;
    link.setFontWeight(QFont::Bold);
    SetItemTag(link, QStringLiteral("url=12345#A_1"));
    cursor.insertText(QStringLiteral("world"), link);
}

// Collects checkpoint names and item tags fragment by fragment in document order. A fragment that
// is both a checkpoint and tagged adds two entries.
QStringList TagsAndCheckpoints(const QTextDocument& document) {
    QStringList found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (IsCheckpoint(format)) found += format.stringProperty(CheckpointName);
            if (!ItemTagOf(format).isEmpty()) found += ItemTagOf(format);
        }
    return found;
}

TEST(RichMime, SelectionGivesNativeRtfWithoutLinksAndPlainText) {
    QTextDocument document;
    FillSample(document);
    QTextCursor cursor(&document);
    // With no selection there is nothing to copy, and the result is null rather than empty mime
    // data.
    EXPECT_EQ(SelectionMimeData(cursor), nullptr);
    cursor.select(QTextCursor::Document);
    const auto data = SelectionMimeData(cursor);
    ASSERT_NE(data, nullptr);
    // The plain text holds only the 11 visible characters, with no trace of the checkpoint
    // character.
    EXPECT_EQ(data->text(), QStringLiteral("Hello world"));
    EXPECT_TRUE(data->hasFormat(kNativeMimeType));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_NE(rtf.indexOf("world"), -1);
    EXPECT_NE(rtf.indexOf("\\b "), -1);
    // The RTF keeps the bold run but neither the link's HYPERLINK field nor a bookmark group. Only
    // the native format keeps those, as the next test shows.
    EXPECT_EQ(rtf.indexOf("HYPERLINK"), -1);
    EXPECT_EQ(rtf.indexOf("bkmk"), -1);
}

// Copy and paste between editors keeps links and checkpoints (native data).
TEST(RichMime, PasteOfACopyKeepsLinksAndCheckpoints) {
    QTextDocument source;
    FillSample(source);
    QTextCursor selection(&source);
    selection.select(QTextCursor::Document);
    const auto data = SelectionMimeData(selection);
    QTextDocument target;
    QTextCursor cursor(&target);
    cursor.insertText(QStringLiteral("[]"));
    // Position 1 lies between "[" and "]", so the pasted text must land inside the brackets.
    cursor.setPosition(1);
    ASSERT_TRUE(InsertMimeData(cursor, *data));
    EXPECT_EQ(VisibleText(target), QStringLiteral("[Hello world]"));
    // Both names arrive in document order: the checkpoint comes first because it precedes "world".
    EXPECT_EQ(TagsAndCheckpoints(target),
              (QStringList{QStringLiteral("bm_A"), QStringLiteral("url=12345#A_1")}));
}

TEST(RichMime, InsertTakesTheBestFormatAndIsOneUndoStep) {
    struct Case {
        const char* name;
        QByteArray native, rtf;
        QString text;
        QString expected; // the document after the insert; "" = nothing inserted
    };
    // The RTF holds a bold "R", a paragraph break and "S", so a successful RTF insert shows a
    // newline between R and S.
    const QByteArray rtf("{\\rtf1 {\\b R}\\par S}");
    // The RTF case also offers text "t", which must be ignored in favour of RTF. Native data that
    // does not load falls back to RTF. Text alone is inserted as text. With no data, nothing is
    // inserted and both calls report false.
    const Case cases[] = {
        {"rtf", {}, rtf, QStringLiteral("t"), QStringLiteral("<R\nS>")},
        {"damaged native", QByteArray("-8 garbage"), rtf, {}, QStringLiteral("<R\nS>")},
        {"text", {}, {}, QStringLiteral("one\ntwo"), QStringLiteral("<one\ntwo>")},
        {"nothing", {}, {}, {}, QString()},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("<>"));
        cursor.setPosition(1);
        QMimeData data;
        // Only the non-empty fields are set, so each case offers exactly the formats it lists.
        if (!c.native.isEmpty()) data.setData(kNativeMimeType, c.native);
        if (!c.rtf.isEmpty()) data.setData(QStringLiteral("text/rtf"), c.rtf);
        if (!c.text.isEmpty()) data.setText(c.text);
        // CanInsertMimeData must predict the result of InsertMimeData for the same data.
        EXPECT_EQ(CanInsertMimeData(data), !c.expected.isEmpty()) << c.name;
        EXPECT_EQ(InsertMimeData(cursor, data), !c.expected.isEmpty()) << c.name;
        EXPECT_EQ(VisibleText(document), c.expected.isEmpty() ? QStringLiteral("<>") : c.expected)
            << c.name;
        if (c.expected.isEmpty()) continue;
        // A single undo must bring back "<>", which proves the whole insert was one undo step.
        document.undo();
        EXPECT_EQ(VisibleText(document), QStringLiteral("<>")) << c.name;
    }
}

TEST(RichMime, WholeBodiesInsertAtTheCursor) {
    QTextDocument body;
    FillSample(body);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("ab"));
    cursor.setPosition(1);
    // The bookmark start group alone is enough to create the checkpoint bm_X before the visible
    // "X".
    InsertRtf(cursor, QByteArray("{\\rtf1 {\\*\\bkmkstart bm_X}X}"));
    EXPECT_EQ(VisibleText(document), QStringLiteral("aXb"));
    EXPECT_EQ(TagsAndCheckpoints(document), QStringList{QStringLiteral("bm_X")});
    // InsertRtf left the cursor after "X", so the native body lands between "X" and "b".
    InsertNative(cursor, WriteNative(body));
    EXPECT_EQ(VisibleText(document), QStringLiteral("aXHello worldb"));
    // One undo removes only the native insert. The earlier RTF insert stays.
    document.undo();
    EXPECT_EQ(VisibleText(document), QStringLiteral("aXb"));
    // Truncated RTF containing a picture throws, and the document is left as it was, with no
    // partial text.
    EXPECT_THROW(InsertRtf(cursor, QByteArray("{\\rtf1 {\\pict\\pngblip 00")), std::exception);
    EXPECT_EQ(VisibleText(document), QStringLiteral("aXb"));
}

} // namespace
} // namespace kvelo::richedit
