// The editor frame: reading mode after loading, link following after the
// click, bookmarks in the writable pattern, zoom, pictures fetched from the
// catalogue by id, catalogue drops and their choices, the paging keys of
// reading mode, printing by page range, saving, and the editing commands of
// the tool bar with undo and redo.
#include "view/RichViewFrame.h"
#include "MemoryBase.h"
#include "gui/QtText.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"
#include "richedit/RichEdit.h"
#include "richedit/RichMime.h"
#include "richedit/Routines.h"
#include "rtfengine/viewer/RtfPrint.h"
#include "view/RichViewDialogs.h"
#include "view/RichViewPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvelo;
using namespace kvelo::richedit;
using kvelo::testing::MemoryBase;

namespace {

// Paints a red w x h image and returns its PNG bytes as a string, the form MemoryBase stores a
// body in.
std::string pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Text runs of one paragraph each; a run with a url becomes a link.
struct TextRun {
    // A null link gives an empty url, which appendRun writes as plain text.
    TextRun(const char* utf8, const char* link = nullptr)
        : text(QString::fromUtf8(utf8)), url(QString::fromUtf8(link ? link : "")) {}
    // Implicit, so generated QString lines can fill a run list directly.
    TextRun(QString plain) : text(std::move(plain)) {}
    QString text;
    QString url;
};

// Only a run with a url gets the "url=" item tag; the others are inserted with a default format.
void appendRun(QTextCursor& cursor, const TextRun& run) {
    QTextCharFormat format;
    if (!run.url.isEmpty()) SetItemTag(format, QStringLiteral("url=") + run.url);
    cursor.insertText(run.text, format);
}

// Walks every fragment of every block and returns the format of the first picture, or an empty
// format, which IsPicture rejects, when there is none.
QTextCharFormat firstPictureFormat(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (IsPicture(it.fragment().charFormat())) return it.fragment().charFormat();
    return {};
}

// Counts page objects in the PDF; "/Type /Page" also begins "/Type /Pages", so a match followed by
// "s" at offset 11, the pattern's length, is skipped. An unopened file gives -1.
int countPdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++pages;
    return pages;
}

class RichViewFrameTest : public ::testing::Test {
protected:
    TTreeNodes tree{"TreeBase"};
    // Declared before `base`, which is built from it and adds its root under this node.
    TTreeNode* top = tree.AddChild(nullptr, "Каталог");
    MemoryBase base{top};
    QWidget catalogueTree;
    // Read through the SelectedDocId callback at each call, so a test may change it after SetUp; 0
    // stands for a folder.
    int32_t selectedDocId = 0;
    std::unique_ptr<TRichViewFrame> frame;
    IViewer* viewer = nullptr;

    void SetUp() override {
        TRichViewContext context;
        context.Catalogue = &base;
        context.CatalogueTree = &catalogueTree;
        context.SelectedDocId = [this] { return selectedDocId; };
        frame = std::make_unique<TRichViewFrame>(nullptr, context);
        viewer = &frame->Viewer();
        // Resized and shown so that layout, cursor rectangles and scroll bars hold real values for
        // clicks and keys.
        frame->resize(640, 400);
        frame->show();
    }

    QTextEdit& editor() { return frame->Editor(); }
    QTextDocument& document() { return *frame->Editor().document(); }
    IEditableViewer& editable() { return *frame->Editable(); }

    // Loads `content` as the document called `name`, through the native format.
    void load(const std::string& name, const QTextDocument& content) {
        const QByteArray bytes = WriteNative(content);
        TMemoryStream body;
        body.WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
        // The stream is rewound after writing because LoadDocument reads from the current
        // position.
        body.SetPosition(0);
        viewer->LoadDocument(name, body);
    }
    void loadParagraphs(const std::string& name,
                        const std::vector<std::vector<TextRun>>& paragraphs) {
        QTextDocument content;
        QTextCursor cursor(&content);
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            // A block is inserted only between paragraphs, so n paragraphs give n blocks and an
            // empty list gives an empty document.
            if (i > 0) cursor.insertBlock();
            for (const TextRun& run : paragraphs[i])
                appendRun(cursor, run);
        }
        load(name, content);
    }
    // Builds `count` numbered lines, enough at 200 or more for the view to scroll, and loads them
    // as document "1".
    void loadLines(int count) {
        std::vector<std::vector<TextRun>> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back({TextRun(QStringLiteral("Line %1 of a long document").arg(i))});
        loadParagraphs("1", lines);
    }
    // The viewport point in the middle of the character at `position`.
    QPoint pointAt(int position) {
        QTextCursor cursor(&document());
        cursor.setPosition(position);
        // Averages the caret rectangles before and after the character so the click lands on the
        // character itself, not on a boundary shared with its neighbour.
        const QRect left = editor().cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect right = editor().cursorRect(cursor);
        return QPoint((left.x() + right.x()) / 2, left.center().y());
    }
    void click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(editor().viewport(), Qt::LeftButton, modifiers, at);
    }
    void select(int from, int to) {
        QTextCursor cursor(&document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor().setTextCursor(cursor);
    }
};

// --- loading and modes --------------------------------------------------------

TEST_F(RichViewFrameTest, EveryLoadShowsTheDocumentInReadingModeUnmodifiedAtTheTop) {
    loadLines(200);
    editable().SetReadOnly(false);
    // Editing, undo history and a scrolled view are set up first so the next load has all of them
    // to reset.
    editor().insertPlainText(QStringLiteral("typed"));
    editor().verticalScrollBar()->setValue(300);
    ASSERT_TRUE(editable().GetModified());
    ASSERT_TRUE(frame->ToolBar1().isVisible());

    // The second load must undo every change of the first: read-only again, tool bar hidden, not
    // modified, no undo, scrolled to 0.
    loadLines(200);
    EXPECT_TRUE(editable().GetReadOnly());
    EXPECT_FALSE(frame->ToolBar1().isVisible());
    EXPECT_FALSE(editable().GetModified());
    EXPECT_FALSE(document().isUndoAvailable());
    EXPECT_EQ(viewer->GetScrollPos(), 0);
    EXPECT_TRUE(document().toPlainText().startsWith(QStringLiteral("Line 0")));
}

TEST_F(RichViewFrameTest, EditingModeShowsEveryToolBarButtonInOrderWithKeysInTheirTips) {
    editable().SetReadOnly(false);
    EXPECT_TRUE(frame->ToolBar1().isVisible());
    std::vector<std::string> buttons;
    for (QAction* action : frame->ToolBar1().actions())
        if (!action->isSeparator()) buttons.push_back(action->objectName().toStdString());
    const std::vector<std::string> expected = {
        "actRvCopy",        "actRvCut",           "actRvPaste",        "actRvUndo",
        "actRvRedo",        "actRvFont",          "actRvParagraph",    "actRvParaBorder",
        "actRvParaList",    "actRvInsertPicture", "actRvInsertSymbol", "actRvPageBreak",
        "actRvInsertTable", "actRvCellBorders",   "actRvDeleteTable",  "actRvShowSpecial",
        "actRvTableGrid",   "actRvShowBookmarks", "actRvBackground",   "actRvTools"};
    EXPECT_EQ(buttons, expected);
    // Every button of the list, separators aside, must carry an icon.
    for (QAction* action : frame->ToolBar1().actions()) {
        if (action->isSeparator()) continue;
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(frame->Action("actRvPaste")->toolTip().endsWith(QStringLiteral("(Ctrl+V)")));
    // A hint from the language file keeps the key.
    frame->Action("actRvUndo")->setToolTip(QStringLiteral("Отменить"));
    EXPECT_EQ(frame->Action("actRvUndo")->toolTip(), QStringLiteral("Отменить (Ctrl+Z)"));
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("N7"))->isEnabled());
    EXPECT_EQ(frame->findChild<QAction*>(QStringLiteral("N7"))->text(),
              QStringLiteral("Исправить возможные ошибки"));

    editable().SetReadOnly(true);
    EXPECT_FALSE(frame->ToolBar1().isVisible());
    EXPECT_FALSE(frame->Action("actRvPaste")->isEnabled());
}

TEST_F(RichViewFrameTest, EveryCommandAndMenuHasItsCaptionInEveryLanguage) {
    for (const char* file : {"kvelo.rus", "kvelo.uz", "kvelo.eng"}) {
        const TIniFile lang(std::string(KVELO_LANG_DIR) + "/" + file);
        for (QAction* action : frame->findChildren<QAction*>()) {
            const std::string name = action->objectName().toStdString();
            // Only named actions need captions; the unnamed ones are skipped.
            if (name.empty()) continue; // separators and the table size grid
            EXPECT_FALSE(lang.ReadString("FrmView", name + ".Caption", "").empty())
                << file << ": " << name;
        }
        for (QMenu* menu : frame->findChildren<QMenu*>()) {
            // A menu without a title, or one that drops from an actRv button, takes its caption
            // from that command and needs no key of its own.
            if (menu->title().isEmpty() ||
                menu->menuAction()->objectName().startsWith(QLatin1String("actRv")))
                continue; // a drop-down is captioned by its button's command
            EXPECT_FALSE(
                lang.ReadString("FrmView", menu->objectName().toStdString() + ".Caption", "")
                    .empty())
                << file << ": " << menu->objectName().toStdString();
        }
    }
}

// --- links ----------------------------------------------------------------------

TEST_F(RichViewFrameTest, AClickedLinkIsFollowedAfterTheClickWithOwnBookmarksInTheShownDocument) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"#A_1", "777#A_1"},        // a bookmark of this document
        {"12345#A_1", "12345#A_1"}, // a bookmark of another document
        {"12345", "12345"},
    };
    for (const Case& c : cases) {
        // "see " covers positions 0 to 3, so position 6 lies inside the linked word "here".
        loadParagraphs("777", {{{"see ", {}}, {"here", c.url}, {" now", {}}}});
        QSignalSpy followed(frame.get(), &TViewerFrame::LinkActivated);
        click(pointAt(6));
        // The click only records the link; the signal must wait until events are processed, once
        // the click is done.
        EXPECT_EQ(followed.count(), 0) << "not while the click is handled";
        EXPECT_EQ(frame->PendingLink(), QString::fromLatin1(c.url));
        QApplication::processEvents();
        ASSERT_EQ(followed.count(), 1) << c.url;
        // "#A_1" is completed with the shown document's name, 777; a url with a document id is
        // passed on unchanged.
        EXPECT_EQ(followed.at(0).at(0).toString(), QString::fromLatin1(c.expected));
    }
}

TEST_F(RichViewFrameTest, InEditingModeOnlyCtrlClickFollowsALinkAndPlainTextFollowsNothing) {
    loadParagraphs("777", {{{"see ", {}}, {"here", "#A_1"}}});
    editable().SetReadOnly(false);
    QSignalSpy followed(frame.get(), &TViewerFrame::LinkActivated);
    // In editing mode a plain click on the link and a Ctrl-click on plain text must both emit
    // nothing.
    click(pointAt(6));
    click(pointAt(1), Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(followed.count(), 0);
    click(pointAt(6), Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(followed.count(), 1);
}

TEST_F(RichViewFrameTest, ALinkCanBeSetOnASelectionOrChangedAtTheCaretOnly) {
    loadParagraphs("1", {{{"plain ", {}}, {"link", "55"}}});
    // "plain " covers 0 to 5 and "link" 6 to 9: a selection may always take a link, a caret only
    // where a link already is.
    select(0, 3);
    EXPECT_TRUE(viewer->CanSetLink());
    select(1, 1);
    EXPECT_FALSE(viewer->CanSetLink());
    select(8, 8);
    EXPECT_TRUE(viewer->CanSetLink());
    EXPECT_EQ(viewer->GetCurrentLink(), "55");
}

TEST_F(RichViewFrameTest, SetLinkChangesTheDocumentAndLeavesTheEditorInItsMode) {
    for (bool editing : {false, true}) {
        loadParagraphs("1", {{{"word", {}}}});
        editable().SetReadOnly(!editing);
        select(0, 4);
        // The link is set on a selection and read back with the caret inside it, then removed by
        // an empty url.
        viewer->SetLink("9#B");
        select(2, 2);
        EXPECT_EQ(viewer->GetCurrentLink(), "9#B");
        // Setting the link must not switch the editor into or out of editing mode.
        EXPECT_EQ(editable().GetReadOnly(), !editing);
        viewer->SetLink("");
        EXPECT_EQ(viewer->GetCurrentLink(), "");
    }
}

TEST_F(RichViewFrameTest, WindowCommandsChangeAReadOnlyDocumentAndLeaveItReadOnly) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"font",
         [&] {
             QFont font(QStringLiteral("Courier New"), 20);
             font.setBold(true);
             viewer->ApplyFont(font);
         },
         [&] {
             select(1, 1);
             QFont font;
             viewer->GetSelFont(font);
             return font.bold() && font.pointSize() == 20;
         }},
        {"alignment", [&] { viewer->SetAlignment(1); },
         [&] { return document().firstBlock().blockFormat().alignment() & Qt::AlignHCenter; }},
        {"link", [&] { viewer->SetLink("12#X"); },
         [&] {
             select(1, 1);
             return viewer->GetCurrentLink() == "12#X";
         }},
    };
    for (const Case& c : cases) {
        loadParagraphs("1", {{{"Word", {}}}});
        // Each command acts on the whole word of a fresh read-only document and must change it,
        // mark it modified and leave it read-only.
        select(0, 4);
        c.act();
        EXPECT_TRUE(c.done()) << c.name;
        EXPECT_TRUE(editable().GetReadOnly()) << c.name;
        EXPECT_TRUE(editable().GetModified()) << c.name;
    }
}

// --- bookmarks ------------------------------------------------------------------

TEST_F(RichViewFrameTest, BookmarksAreCheckpointsNamedWithThePrefixAndRemovedIgnoringCase) {
    loadParagraphs("1", {{{"first", {}}}, {{"second", {}}}});
    // "first" and its paragraph end fill 0 to 5, so position 6 is the start of the second
    // paragraph.
    select(6, 6);
    viewer->AddBookmark("A");
    EXPECT_TRUE(editable().GetReadOnly());
    ASSERT_EQ(RV_GetBookmarks(document()).size(), 1);
    // The stored name carries the bm_ prefix, which GetBookmarks strips again.
    EXPECT_EQ(RV_GetBookmarks(document())[0].Name, QStringLiteral("bm_A"));
    std::vector<std::string> names;
    viewer->GetBookmarks(names);
    EXPECT_EQ(names, std::vector<std::string>{"A"});

    // The lowercase name removes bookmark "A", so names match without regard to case.
    viewer->DeleteBookmark("a");
    EXPECT_TRUE(editable().GetReadOnly());
    names.clear();
    viewer->GetBookmarks(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(RichViewFrameTest, GotoBookmarkScrollsToTheCheckpointAndFindTextSearchesDownwards) {
    loadLines(300);
    QTextCursor cursor(document().findBlockByNumber(250));
    // A checkpoint deep in the document, so that reaching it must scroll.
    InsertCheckpoint(cursor, QStringLiteral("bm_Deep"));
    viewer->GotoBookmark("Deep");
    EXPECT_GT(viewer->GetScrollPos(), 0);

    select(0, 0);
    EXPECT_TRUE(viewer->FindText("line 10 of", false));
    EXPECT_EQ(viewer->GetSelText(), "Line 10 of");
    EXPECT_FALSE(viewer->FindText("line 20 of", true));
    EXPECT_FALSE(viewer->FindText("Line 5 of", true)) << "only downwards from the caret";
}

// --- zoom -------------------------------------------------------------------------

TEST_F(RichViewFrameTest, FontSizeScalesTextAndPicturesAndTheSameSizeLaysNothingOut) {
    QTextDocument content;
    QTextCursor cursor(&content);
    cursor.insertText(QStringLiteral("Text line"));
    cursor.insertBlock();
    TRichPicture picture;
    picture.Bytes = QByteArray::fromStdString(pngBytes(40, 60));
    // A PNG picture of 40 x 60 pixels in a paragraph of its own, so its block height follows the
    // picture.
    picture.Kind = 1;
    picture.Width = 40;
    picture.Height = 60;
    InsertPicture(cursor, picture);
    load("1", content);
    QAbstractTextDocumentLayout& layout = *document().documentLayout();
    const auto textHeight = [&] {
        return layout.blockBoundingRect(document().firstBlock()).height();
    };
    const auto pictureHeight = [&] {
        return layout.blockBoundingRect(document().lastBlock()).height();
    };

    viewer->SetFontSize(12);
    const double text12 = textHeight();
    const double picture12 = pictureHeight();
    // At size 12 the picture block is at least the picture's 60 pixels high.
    ASSERT_GE(picture12, 60);
    viewer->SetFontSize(24);
    EXPECT_EQ(viewer->GetFontSize(), 24);
    // Doubling the size from 12 to 24 must double both heights, text and picture, within 0.2.
    EXPECT_NEAR(textHeight() / text12, 2.0, 0.2);
    EXPECT_NEAR(pictureHeight() / picture12, 2.0, 0.2);

    QSignalSpy laidOut(&layout, &QAbstractTextDocumentLayout::update);
    // A size equal to the current one must trigger no relayout at all.
    viewer->SetFontSize(24);
    EXPECT_EQ(laidOut.count(), 0);
    viewer->SetFontSize(12);
    // Going back to 12 must give exactly the first text height, so scaling leaves no rounding
    // behind.
    EXPECT_DOUBLE_EQ(textHeight(), text12);
}

TEST_F(RichViewFrameTest, TheZoomHoldsForTheNextDocumentLoaded) {
    loadLines(3);
    const double natural = document().documentLayout()->blockBoundingRect(
                                                         document().firstBlock()).height();
    viewer->SetFontSize(24);
    // The zoom is kept by the frame and applied again to each newly loaded document.
    loadLines(3);
    const double zoomed = document().documentLayout()->blockBoundingRect(
                                                        document().firstBlock()).height();
    EXPECT_NEAR(zoomed / natural, 2.0, 0.2);
}

TEST_F(RichViewFrameTest, SelectedTableCellsReadAsLinesOfText) {
    QTextDocument content;
    QTextCursor cursor(&content);
    cursor.insertText(QStringLiteral("Before"));
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("B"));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("After"));
    load("1", content);
    viewer->SelectAll();
    const std::string text = viewer->GetSelText();
    // The selection text must carry no question mark, and "Before" must not run straight into the
    // first cell, so the table boundary becomes a separator.
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    for (const char* word : {"Before", "A", "B", "After"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_EQ(text.find("BeforeA"), std::string::npos) << text;
}

// --- pictures from the catalogue ---------------------------------------------------

TEST_F(RichViewFrameTest, PicturesNamedByADocumentIdAreFetchedOnceAndOtherNamesNever) {
    // Document 123 holds a picture, 124 RTF text that decodes as no image.
    base.AddDocument(base.RootNode(), 123, "Picture", pngBytes(30, 20));
    base.AddDocument(base.RootNode(), 124, "Text", "{\\rtf1 not a picture}");
    struct Case {
        const char* name;
        bool found;
        bool cached;
    };
    const Case cases[] = {
        {"00123", true, true}, {" 123\t", true, true}, {"124", false, true},
        {"999", false, true},  {"abc", false, false},  {"12a", false, false},
        {"", false, false},    {"-5", false, false},   {"99999999999", false, false},
    };
    TPictureCache& cache = frame->PictureCache();
    for (const Case& c : cases) {
        cache.Clear();
        base.reads.clear();
        QByteArray bytes;
        int kind = -1;
        EXPECT_EQ(cache.Resolve(QString::fromLatin1(c.name), bytes, kind), c.found) << c.name;
        EXPECT_EQ(cache.Count(), c.cached ? 1 : 0) << c.name;
        if (c.found) {
            EXPECT_EQ(QImage::fromData(bytes).size(), QSize(30, 20));
            // A second resolve is served from the cache, so the body of 123 is read only once.
            EXPECT_TRUE(cache.Resolve(QString::fromLatin1(c.name), bytes, kind));
            EXPECT_EQ(base.reads[123], 1) << c.name << ": read once";
        }
    }
    QByteArray bytes;
    int kind = 0;
    cache.Resolve(QStringLiteral("123"), bytes, kind);
    ASSERT_TRUE(cache.Contains(QStringLiteral("123")));
    loadLines(1);
    // Every load must clear the cache, since the next document's names may mean other bodies.
    EXPECT_EQ(cache.Count(), 0) << "every load empties the cache";
}

// --- drops from the catalogue --------------------------------------------------

TEST_F(RichViewFrameTest, DropChoicesFollowTheBodyKindAndTheSelection) {
    struct Case {
        const char* kind;
        bool selection;
        std::vector<DropEffect> effects;
    };
    using E = DropEffect;
    // Pictures offer link, embed and title link; RTF and native bodies a title link and a content
    // copy; an unknown kind a title link only; a selection adds a selection link last.
    const Case cases[] = {
        {".png", false, {E::PictureLink, E::PictureEmbed, E::TitleLink}},
        {".wmf", true, {E::PictureLink, E::PictureEmbed, E::TitleLink, E::SelectionLink}},
        {".rtf", false, {E::TitleLink, E::ContentCopy}},
        {".rvf", true, {E::TitleLink, E::ContentCopy, E::SelectionLink}},
        {"", false, {E::TitleLink}},
        {"", true, {E::TitleLink, E::SelectionLink}},
    };
    for (const Case& c : cases) {
        const std::vector<TDropChoice> choices = DropChoices(c.kind, c.selection);
        std::vector<DropEffect> effects;
        for (size_t i = 0; i < choices.size(); ++i) {
            effects.push_back(choices[i].Effect);
            // Choice ids run from 200 upwards in list order, and the test's AskDropChoice picks by
            // them.
            EXPECT_EQ(choices[i].Id, 200 + static_cast<int>(i));
        }
        EXPECT_EQ(effects, c.effects) << c.kind << " " << c.selection;
    }
}

TEST_F(RichViewFrameTest, DragsComeOnlyFromTheCatalogueTreeWithADocumentIntoAnEditedText) {
    QWidget otherWidget;
    loadLines(1);
    selectedDocId = 5;
    // A document dragged from the catalogue tree is refused while the text is read-only.
    EXPECT_FALSE(frame->AcceptsDragFrom(&catalogueTree)) << "read-only";
    editable().SetReadOnly(false);
    EXPECT_TRUE(frame->AcceptsDragFrom(&catalogueTree));
    EXPECT_FALSE(frame->AcceptsDragFrom(&otherWidget));
    EXPECT_FALSE(frame->AcceptsDragFrom(nullptr));
    selectedDocId = 0; // a folder
    // With id 0, a folder, the drag is refused even from the tree in editing mode.
    EXPECT_FALSE(frame->AcceptsDragFrom(&catalogueTree));

    // The editor itself takes no other drops.
    QMimeData text;
    text.setText(QStringLiteral("dragged"));
    // A plain text drag must not be accepted by the editor itself.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor().viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(RichViewFrameTest, ADroppedDocumentBecomesWhatTheUserChose) {
    base.AddDocument(base.RootNode(), 123, "Схема", pngBytes(30, 20));
    base.AddDocument(base.RootNode(), 77, "Закон", "{\\rtf1 law}");
    struct Case {
        int32_t docId;
        const char* title;
        DropEffect effect;
        const char* expectedText; // U+FFFC for a picture
        const char* expectedLink;
    };
    const Case cases[] = {
        {77, "Закон", DropEffect::TitleLink, "Закон", "77"},
        {123, "Схема", DropEffect::TitleLink, "Схема", "123"},
        {123, "Схема", DropEffect::PictureEmbed, "\xEF\xBF\xBC", ""},
        {123, "Схема", DropEffect::PictureLink, "\xEF\xBF\xBC", ""},
    };
    for (const Case& c : cases) {
        loadLines(0);
        editable().SetReadOnly(false);
        // Answers with the id of the choice holding the wanted effect, and 0 when none does.
        frame->AskDropChoice = [&](const QString& title, const std::vector<TDropChoice>& choices) {
            EXPECT_EQ(title, QString::fromUtf8(c.title));
            for (const TDropChoice& choice : choices)
                if (choice.Effect == c.effect) return choice.Id;
            return 0;
        };
        ASSERT_TRUE(frame->DropDocument(c.docId));
        // A title link inserts the document's title with its id as the link; both picture choices
        // insert one object character and no link.
        EXPECT_EQ(document().toPlainText(), QString::fromUtf8(c.expectedText));
        select(1, 1);
        EXPECT_EQ(viewer->GetCurrentLink(), c.expectedLink);
        if (c.effect == DropEffect::PictureLink || c.effect == DropEffect::PictureEmbed) {
            const TRichPicture picture = PictureOf(firstPictureFormat(document()));
            EXPECT_EQ(picture.Name, QStringLiteral("123"));
            // The picture is named by the id; a picture link is marked external, an embedded one
            // is not.
            EXPECT_EQ(picture.External, c.effect == DropEffect::PictureLink);
        }
    }
    // Cancelled, or onto a read-only text: nothing changes.
    loadLines(0);
    editable().SetReadOnly(false);
    frame->AskDropChoice = [](const QString&, const std::vector<TDropChoice>&) { return 0; };
    // Answer 0 cancels the drop and DropDocument returns false.
    EXPECT_FALSE(frame->DropDocument(77));
    editable().SetReadOnly(true);
    frame->AskDropChoice = [](const QString&, const std::vector<TDropChoice>&) { return 200; };
    // In reading mode even choice 200 is refused, and the document stays empty.
    EXPECT_FALSE(frame->DropDocument(77));
    EXPECT_TRUE(document().isEmpty());
}

// --- keys -----------------------------------------------------------------------

TEST_F(RichViewFrameTest, ReadingModeKeysPageTheViewAndEditingModeKeysMoveTheCaret) {
    loadLines(400);
    QScrollBar& v = *editor().verticalScrollBar();
    QScrollBar& h = *editor().horizontalScrollBar();
    const int step = std::max(1, v.singleStep());
    // A page is the viewport height rounded down to whole steps: a 380-pixel viewport with
    // 20-pixel steps gives 380, one of 390 also 380.
    const int page = editor().viewport()->height() / step * step;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int startV;
        int expectedV; // -1: the maximum
    };
    const Case cases[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 0, page},
        {Qt::Key_PageUp, Qt::NoModifier, 3 * page, 2 * page},
        {Qt::Key_Down, Qt::NoModifier, 100, 100 + step},
        {Qt::Key_Up, Qt::NoModifier, 100, 100 - step},
        {Qt::Key_Home, Qt::ControlModifier, 500, 0},
        {Qt::Key_Home, Qt::NoModifier, 500, 500},
        {Qt::Key_End, Qt::ControlModifier, 0, -1},
    };
    for (const Case& c : cases) {
        v.setValue(c.startV);
        // The view is scrolled fully right first, so Home and End can show that they reset it to
        // 0.
        h.setValue(h.maximum());
        // The caret position is kept so that reading mode keys can be shown to scroll without
        // moving it.
        const int caret = editor().textCursor().position();
        QTest::keyClick(&editor(), c.key, c.modifiers);
        // Ctrl+Home goes to the top and Ctrl+End to the bottom, while Home alone leaves the
        // vertical position as it was.
        EXPECT_EQ(v.value(), c.expectedV < 0 ? v.maximum() : c.expectedV) << c.key;
        EXPECT_EQ(editor().textCursor().position(), caret) << "the caret stays";
        if (c.key == Qt::Key_Home || c.key == Qt::Key_End) {
            EXPECT_EQ(h.value(), 0);
        }
    }

    editable().SetReadOnly(false);
    select(0, 0);
    QTest::keyClick(&editor(), Qt::Key_End, Qt::ControlModifier);
    // In editing mode Ctrl+End moves the caret to the last position, one less than characterCount,
    // which counts the final paragraph end.
    EXPECT_EQ(editor().textCursor().position(), document().characterCount() - 1);
    select(0, 0);
    QTest::keyClick(&editor(), Qt::Key_Down);
    EXPECT_EQ(editor().textCursor().blockNumber(), 1);
}

// --- printing -------------------------------------------------------------------

class RichViewPrintTest : public RichViewFrameTest {
protected:
    QTemporaryDir folder;
    // Built after `folder`, declared before it, so the path lies in the temporary folder.
    QString path = folder.filePath(QStringLiteral("out.pdf"));
    QPrinter printer{QPrinter::HighResolution};

    void SetUp() override {
        RichViewFrameTest::SetUp();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }
    // Four pages, each begun by a page break.
    void fourPages(QTextDocument& content) {
        QTextCursor cursor(&content);
        for (int page = 1; page <= 4; ++page) {
            if (page > 1) {
                cursor.insertBlock();
                QTextBlockFormat format;
                // Each page after the first begins with a block that always breaks before itself,
                // giving exactly four pages.
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.setBlockFormat(format);
            }
            cursor.insertText(QStringLiteral("Page %1").arg(page));
        }
    }
};

TEST_F(RichViewPrintTest, PagesArePrintedFromTheLesserOfFromAndTheLastToTheLastThatExists) {
    QTextDocument content;
    fourPages(content);
    struct Case {
        int from, to, first, last;
    };
    // The last page is the lesser of `to` and the page count, the first the lesser of `from` and
    // that last: 5-3 gives 3-3, 7-9 gives 4-4, 1-0 gives 0-0.
    const Case cases[] = {{5, 3, 3, 3}, {1, 9999, 1, 4}, {2, 3, 2, 3}, {7, 9, 4, 4}, {1, 0, 0, 0}};
    for (const Case& c : cases) {
        const std::pair<int, int> printed =
            PrintRichDocument(content, printer, c.from, c.to, nullptr);
        EXPECT_EQ(printed, std::make_pair(c.first, c.last)) << c.from << "-" << c.to;
    }
}

TEST_F(RichViewPrintTest, ThePrintCommandsGoToTheProgramsCurrentPrinter) {
    QTextDocument content;
    fourPages(content);
    load("1", content);
    // The previous printer is kept and put back at the end, so later tests print where they did
    // before.
    QPrinter* previous = SwapCurrentPrinter(&printer);
    // 5-3 gives pages 3 to 3, one page in the PDF.
    viewer->Print(5, 3);
    EXPECT_EQ(countPdfPages(path), 1);
    printer.setOutputFileName(folder.filePath(QStringLiteral("all.pdf")));
    viewer->Print(1, 9999);
    EXPECT_EQ(countPdfPages(folder.filePath(QStringLiteral("all.pdf"))), 4);
    select(0, 4);
    printer.setOutputFileName(folder.filePath(QStringLiteral("selection.pdf")));
    // The selection "Page" lies on the first page only, so one page is printed.
    viewer->PrintSelection();
    EXPECT_EQ(countPdfPages(folder.filePath(QStringLiteral("selection.pdf"))), 1);
    SwapCurrentPrinter(previous);
}

// --- saving ---------------------------------------------------------------------

TEST_F(RichViewFrameTest, SavingWritesTheNativeFormatOrRtfOfTheWholeOrTheSelection) {
    loadParagraphs("1", {{{"Alpha ", {}}, {"beta", "12345#A_1"}}, {{"Gamma", {}}}});
    const auto saved = [&](bool native, bool selectionOnly, bool forClipboard) {
        TMemoryStream stream;
        viewer->SaveToStream(stream, native, selectionOnly, forClipboard);
        return QByteArray(reinterpret_cast<const char*>(stream.Memory()),
                          static_cast<qsizetype>(stream.Size()));
    };
    // The native format is recognised by its opening "-8 ".
    EXPECT_TRUE(saved(true, false, false).startsWith("-8 "));
    QTextDocument reread;
    ReadNative(saved(true, false, false), reread);
    EXPECT_EQ(reread.toPlainText(), document().toPlainText());

    // Native and clipboard together give RTF that keeps the link as a HYPERLINK field and its
    // bookmark as bm_A_1.
    const QByteArray linked = saved(true, false, true);
    EXPECT_TRUE(linked.startsWith("{\\rtf"));
    EXPECT_TRUE(linked.contains("HYPERLINK")) << "links with native";
    EXPECT_TRUE(linked.contains("bm_A_1"));
    // Plain RTF, without native, leaves the field out.
    EXPECT_FALSE(saved(false, false, false).contains("HYPERLINK"));

    select(0, 5);
    ReadNative(saved(true, true, false), reread);
    EXPECT_EQ(reread.toPlainText(), QStringLiteral("Alpha"));
    const std::unique_ptr<QMimeData> clip = viewer->SelectionMimeData();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(clip->data(QStringLiteral("text/rtf")).contains("Alpha"));
    // Ctrl+C copies in reading mode too, and puts the native format on the clipboard.
    QTest::keyClick(&editor(), Qt::Key_C, Qt::ControlModifier); // in reading mode
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kNativeMimeType));
    select(0, 0);
    // With only a caret there is nothing to copy, and SelectionMimeData returns null.
    EXPECT_FALSE(viewer->SelectionMimeData());
}

// --- editing commands -------------------------------------------------------------

TEST_F(RichViewFrameTest, EditingCommandsAreUndoneAndRedoneFromTheToolBar) {
    QTemporaryDir folder;
    const QString picturePath = folder.filePath(QStringLiteral("p.png"));
    {
        QFile file(picturePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(pngBytes(16, 16)));
    }
    // Replaces the file dialog so the picture command inserts the file written above.
    frame->ChoosePictureFile = [&] { return picturePath; };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const auto firstFormat = [&] {
        QTextCursor cursor(&document());
        cursor.setPosition(1);
        return cursor.charFormat();
    };
    const Case cases[] = {
        {"bold by its key",
         [&] {
             select(0, 4);
             QTest::keyClick(&editor(), Qt::Key_B, Qt::ControlModifier);
         },
         [&] { return firstFormat().fontWeight() == QFont::Bold; }},
        {"a 3 x 2 table from the size grid",
         [&] {
             select(4, 4);
             auto* grid = frame->findChild<TTableSizeGrid*>();
             grid->resize(grid->sizeHint());
             const QPointF third(18 * 2 - 3, 18 * 3 - 3); // row 3, column 2
             QMouseEvent release(QEvent::MouseButtonRelease, third, grid->mapToGlobal(third),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             // A release over the size grid is expected to insert a table of that size at the
             // caret.
             QApplication::sendEvent(grid, &release);
         },
         [&] {
             // A table inserted at 4 starts after 6 characters; the guard avoids placing a cursor
             // past the end when there is none.
             if (document().characterCount() <= 6) return false;
             QTextCursor cursor(&document());
             cursor.setPosition(6);
             QTextTable* table = cursor.currentTable();
             return table && table->rows() == 3 && table->columns() == 2;
         }},
        {"a link copied and pasted by its keys",
         [&] {
             select(0, 4);
             viewer->SetLink("77");
             QTest::keyClick(&editor(), Qt::Key_C, Qt::ControlModifier);
             select(4, 4);
             QTest::keyClick(&editor(), Qt::Key_V, Qt::ControlModifier);
         },
         [&] {
             if (document().toPlainText() != QStringLiteral("TextText")) return false;
             select(6, 6);
             // Position 6 lies inside the pasted copy, which must keep the link of the copied
             // word.
             return viewer->GetCurrentLink() == "77";
         }},
        {"a picture from a file",
         [&] {
             select(4, 4);
             frame->Action("actRvInsertPicture")->trigger();
         },
         [&] { return IsPicture(firstPictureFormat(document())); }},
    };
    for (const Case& c : cases) {
        loadParagraphs("1", {{{"Text", {}}}});
        editable().SetReadOnly(false);
        c.act();
        EXPECT_TRUE(c.done()) << c.name;
        EXPECT_TRUE(editable().GetModified()) << c.name;
        // One undo must remove the whole command, bringing back the plain "Text" whatever the
        // command inserted.
        frame->Action("actRvUndo")->trigger();
        EXPECT_FALSE(c.done()) << c.name << ": undone";
        EXPECT_EQ(document().toPlainText(), QStringLiteral("Text")) << c.name;
        // Redo must apply the command again exactly, so the done check passes once more.
        frame->Action("actRvRedo")->trigger();
        EXPECT_TRUE(c.done()) << c.name << ": redone";
    }
}

} // namespace
