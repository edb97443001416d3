/*
 * Tests the tools object that lives inside a shown, editable TRichViewFrame. SetUp finds the
 * TRichViewTools child and sends its ShowMessage output into a list, so each test can compare
 * everything a command reported. Commands are fired through named QActions or key clicks. The
 * RunDialog hook is replaced so a test can inspect and adjust the conversion dialog, then return
 * true to apply it or false to cancel. Results are read back from the document's character
 * formats.
 */
#include "view/RichViewTools.h"
#include "gui/QtText.h"
#include "richedit/Cleanup.h"
#include "richedit/RichEdit.h"
#include "rtfengine/model/Image.h"
#include "richedit/SamplePictures.h"
#include "view/FormConvertPicture.h"
#include "view/RichViewFrame.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <gtest/gtest.h>

#include <cmath>

namespace kvelo {
namespace {

using namespace richedit::samples;

using namespace richedit;

// Builds a QString from UTF-8, so expected texts with non-ASCII characters, such as the em dash in
// the grid check, compare correctly.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

class RichViewToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<TRichViewFrame>(nullptr, TRichViewContext{});
        frame->resize(640, 400);
        // The frame is shown so the editor can take focus and receive the key clicks used by the
        // Ctrl+T test.
        frame->show();
        // Starts in editing mode; the Ctrl+T test depends on this to show that the command acts
        // only when the editor is not read-only.
        frame->Editable()->SetReadOnly(false);
        tools = frame->findChild<TRichViewTools*>();
        ASSERT_NE(tools, nullptr);
        // Messages are appended in order, so a test compares the whole list, and an empty list
        // means the command reported nothing.
        tools->ShowMessage = [this](const QString& text) { messages << text; };
    }
    QTextDocument& document() { return *frame->Editor().document(); }
    // The name must match the object name of a QAction inside the frame, for example "JPG1" for
    // picture conversion.
    void trigger(const char* name) { frame->findChild<QAction*>(QLatin1String(name))->trigger(); }
    // QTextCursor::charFormat returns the format of the character before the cursor, so moving to
    // position + 1 reads the picture at position; kindAt(0) reads the first inserted picture.
    int kindAt(int position) {
        QTextCursor cursor(&document());
        cursor.setPosition(position + 1);
        return PictureOf(cursor.charFormat()).Kind;
    }

    std::unique_ptr<TRichViewFrame> frame;
    TRichViewTools* tools = nullptr;
    QStringList messages;
};

// Three pictures: a flat 100x100 colour, a named 1x1 dot and a photograph. Clearing the modified
// flag lets the later isModified check show that the conversion set it.
TEST_F(RichViewToolsTest, DialogListsProposesAndAppliesTheChosenFormsAsOneUndoStep) {
    QTextCursor cursor(&document());
    InsertPicture(cursor, BmpPicture(OneColour(100, 100)));
    InsertPicture(cursor, BmpPicture(OneColour(1, 1), Q("Dot")));
    InsertPicture(cursor, BmpPicture(Photograph()));
    document().setModified(false);

    std::vector<int> proposed;
    tools->RunDialog = [&](TFormConvertPicture& dialog) {
        QListWidget& list = dialog.ImagesList();
        EXPECT_EQ(list.count(), 3);
        // Unnamed pictures are listed as Pic_ plus their 1-based place in the document, while the
        // dot keeps its given name.
        EXPECT_EQ(list.item(0)->text(), Q("Pic_1"));
        EXPECT_EQ(list.item(1)->text(), Q("Dot"));
        EXPECT_EQ(list.item(2)->text(), Q("Pic_3"));
        for (int row = 0; row < list.count(); ++row) {
            list.setCurrentRow(row);
            proposed.push_back(dialog.Target().currentIndex());
        }
        EXPECT_EQ(dialog.Grid().item(0, 0)->text(), LoadStr("cpOriginal"));
        EXPECT_EQ(dialog.Grid().item(1, 3)->text(), Q("—")); // no GIF writer
        EXPECT_EQ(dialog.Grid().currentColumn(), 1);
        EXPECT_EQ(dialog.Pages().currentIndex(), 0); // the JPG page in front
        list.setCurrentRow(0);
        // cbTargetChange acts on the current row, which setCurrentRow(0) has just made the first
        // picture. Only the photograph is therefore left to become Jpeg.
        dialog.cbTargetChange(int(TPictureForm::Keep)); // the user keeps the first one
        return true;
    };
    trigger("JPG1");

    // Proposals per picture: Png for the flat colour, Keep for the 1x1 dot, Jpeg for the
    // photograph.
    EXPECT_EQ(proposed, (std::vector<int>{int(TPictureForm::Png), int(TPictureForm::Keep),
                                          int(TPictureForm::Jpeg)}));
    EXPECT_EQ(kindAt(0), int(TPictureKind::Dib));
    EXPECT_EQ(kindAt(1), int(TPictureKind::Dib));
    EXPECT_EQ(kindAt(2), int(TPictureKind::Jpeg));
    EXPECT_TRUE(document().isModified());
    // A single undo returns the photograph to Dib, so the applied conversion sits in the undo
    // stack as one step.
    document().undo();
    EXPECT_EQ(kindAt(2), int(TPictureKind::Dib));
}

TEST_F(RichViewToolsTest, CancelChangesNothing) {
    QTextCursor cursor(&document());
    InsertPicture(cursor, BmpPicture(OneColour(100, 100)));
    tools->RunDialog = [](TFormConvertPicture& dialog) {
        // The dialog already proposes Png for the flat picture, so returning false shows that the
        // proposal is dropped rather than applied.
        EXPECT_EQ(dialog.TargetOf(0), int(TPictureForm::Png));
        return false;
    };
    trigger("JPG1");
    EXPECT_EQ(kindAt(0), int(TPictureKind::Dib));
}

TEST_F(RichViewToolsTest, MenuCommandsTellTheirMessages) {
    struct Case {
        const char* what;
        const char* text;
        const char* command;
        QStringList messages;
    };
    // Each case gives the starting text, the command to trigger and the exact messages expected. A
    // marker without its closing marker makes N3 and N8 report rvBlankNoEnd, while plain text
    // reports nothing.
    const Case cases[] = {
        {"no closing marker", "~\nform", "N3", {LoadStr("rvBlankNoEnd")}},
        {"no marker", "text", "N3", {}},
        {"a link repaired", "", "N7", {LoadStr("rvLinksFixed")}},
        {"TEST converts blank forms too", "~\nform", "N8", {LoadStr("rvBlankNoEnd")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The document and the message list are cleared so each case starts with nothing left over
        // from the previous one.
        document().clear();
        messages.clear();
        QTextCursor cursor(&document());
        cursor.insertText(Q(c.text));
        // The case with no text instead gets an anchor tagged "url=12 #A", which N7 repairs and
        // reports as rvLinksFixed.
        if (!*c.text) {
            QTextCharFormat link;
            SetItemTag(link, Q("url=12 #A"));
            link.setAnchor(true);
            cursor.insertText(Q("link"), link);
        }
        trigger(c.command);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(RichViewToolsTest, FixErrorsMarksTheDocumentModifiedEvenWithoutFixes) {
    QTextCursor(&document()).insertText(Q("clean"));
    // With no link to repair, N7 reports nothing, yet the modified flag is still expected to turn
    // on.
    document().setModified(false);
    trigger("N7");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(document().isModified());
}

TEST_F(RichViewToolsTest, CtrlTFormatsTheMainTableInEditingModeOnly) {
    QTextCursor cursor(&document());
    QTextTable* table = cursor.insertTable(1, 2);
    // Focus lets QTest deliver the Ctrl+T key click to the editor.
    frame->Editor().setFocus();
    frame->Editable()->SetReadOnly(true);
    QTest::keyClick(&frame->Editor(), Qt::Key_T, Qt::ControlModifier);
    // In read-only mode the table keeps no column width constraints.
    EXPECT_TRUE(table->format().columnWidthConstraints().isEmpty());
    frame->Editable()->SetReadOnly(false);
    QTest::keyClick(&frame->Editor(), Qt::Key_T, Qt::ControlModifier);
    // In editing mode the main table gets one width constraint per column (two here), and the
    // first is kMainTableTextPx.
    ASSERT_EQ(table->format().columnWidthConstraints().size(), 2);
    EXPECT_EQ(table->format().columnWidthConstraints()[0].rawValue(), kMainTableTextPx);
}

} // namespace
} // namespace kvelo
