// The RTF engine frame inside a real document window: link clicks become
// navigations of the window after the click, bookmarks, frame reuse and
// replacement, the selection commands and RTF output that reads back.
#include "view/RtfFrame.h"
#include "CatalogueFixture.h"
#include "gui/ImageView.h"
#include "gui/QtText.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"
#include "richedit/RichEdit.h"
#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/viewer/RtfPrint.h"
#include "rtfengine/viewer/RtfViewer.h"
#include "view/FrmView.h"
#include "view/GraphicFrame.h"
#include "view/RichViewFrame.h"
#include "view/ViewHost.h"

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace kvelo;
using kvelo::testing::CatalogueFixture;

namespace {

// Follows links by navigating the window, as the main window does.
struct NavigatingHost : TQuietViewHost {
    // Set in SetUp once the view exists. While it is null, NavigateActive only records the
    // address.
    TFrmView* view = nullptr;
    std::vector<std::string> navigations;
    bool CopyEnabled() override { return true; }
    // Records every followed address before navigating, so tests can check both what was asked for
    // and where the window ended up.
    void NavigateActive(const std::string& address) override {
        navigations.push_back(address);
        if (view) view->Navigate(address, true);
    }
};

// A 40x20 red PNG, stored as the body of document 203; the picture-frame test checks this size
// after loading.
std::string pngBase64() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// An editor body: a link to a bookmark of its own document, and the bookmark.
std::string nativeBase64() {
    // The first paragraph holds a link tagged "url=#A_1" and the second a checkpoint named
    // "bm_A_1". The editor-frame test expects this checkpoint listed as "A_1" and the click to
    // navigate to "204#A_1".
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat link;
    richedit::SetItemTag(link, QStringLiteral("url=#A_1"));
    cursor.insertText(QStringLiteral("Editor link"), link);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Target "), QTextCharFormat());
    richedit::InsertCheckpoint(cursor, QStringLiteral("bm_A_1"));
    return richedit::WriteNative(document).toBase64().toStdString();
}

nlohmann::json frameManifest() {
    using nlohmann::json;
    // Shared RTF prefix: font 0 is Courier New and \fs24 sets 12 points, since RTF font sizes
    // count half-points.
    const std::string mono = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\fs24 ";
    // Sixty "Line" paragraphs come before the bookmark and sixty "More" after it, so reaching the
    // bookmark scrolls past 60 * 18 - 300 = 780, the bound the tests check.
    std::string long202;
    for (int i = 0; i < 60; ++i)
        long202 += "Line\\par ";
    long202 += "{\\*\\bkmkstart bm_Статья_5}Статья 5\\par ";
    for (int i = 0; i < 60; ++i)
        long202 += "More\\par ";
    // Five documents. 201 holds a HYPERLINK field to 202 with a \l bookmark, plus bookmarks bm_A_1
    // and bm_B. 202 is the long body. 203 is a picture, 204 is an editor body, and 205 is RTF
    // without its closing brace, which the reader rejects.
    return json{
        {"name", "Frames"},
        {"tree", json::array({json{{"doc", 201}}, json{{"doc", 202}}, json{{"doc", 203}},
                              json{{"doc", 204}}, json{{"doc", 205}}})},
        {"documents",
         json::array(
             {json{{"id", 201},
                   {"title", "Links"},
                   {"date", "01.02.2003"},
                   {"text", mono + "{\\field{\\*\\fldinst HYPERLINK \"202\" \\l "
                                   "\"bm_Статья_5\"}{\\fldrslt Go}} and "
                                   "{\\*\\bkmkstart bm_A_1}{\\*\\bkmkstart bm_B}text\\par}"}},
              json{{"id", 202},
                   {"title", "Target"},
                   {"date", "01.02.2003"},
                   {"text", mono + long202 + "}"}},
              json{{"id", 203},
                   {"title", "Picture"},
                   {"date", "01.02.2003"},
                   {"bytes_base64", pngBase64()}},
              json{{"id", 204},
                   {"title", "RichView"},
                   {"date", "01.02.2003"},
                   {"bytes_base64", nativeBase64()}},
              json{{"id", 205},
                   {"title", "Broken"},
                   {"date", "01.02.2003"},
                   {"text", "{\\rtf1 cut short\\par more"}}})},
    };
}

class RtfFrameTest : public CatalogueFixture {
protected:
    NavigatingHost host;
    std::unique_ptr<TFrmView> view;

    void SetUp() override {
        CatalogueFixture::SetUp();
        // Supplies the noDocument string, which the rejected-body test expects to see as the
        // displayed text.
        writeUtf8("kvelo.rus", "[Strings]\nnoDocument=Документ отсутствует\nkvlBase=Базы\n"
                               "noRichView=Не показать\n");
        pack("frames.phb", frameManifest());
        open();
        view = std::make_unique<TFrmView>(bases(), host);
        // The host gets the view only after it exists, so NavigateActive can carry out each
        // navigation it records.
        host.view = view.get();
        view->resize(500, 300);
        view->show();
    }
    void TearDown() override {
        // The view is destroyed first, while the catalogue it was built from still exists.
        view.reset();
        CatalogueFixture::TearDown();
    }
    // Returns null whenever the current frame is not an RTF frame, which tests assert on before
    // using control().
    TRtfFrame* rtfFrame() { return dynamic_cast<TRtfFrame*>(&view->Frame()); }
    TRtfViewer& control() { return rtfFrame()->Control(); }
    void clickAt(QPoint at) {
        QWidget* pane = control().viewport();
        // Press and release are sent directly to the viewport. The press carries LeftButton in its
        // button state and the release NoButton, as Qt reports them after a release.
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, pane->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(pane, &event);
        }
    }
    // A point 5 px right and 8 px down from the text margins, which falls on the first characters
    // of the first line, where the "Go" link of document 201 starts.
    QPoint linkPoint() { return {control().MarginWidth() + 5, control().MarginHeight() + 8}; }
};

TEST_F(RtfFrameTest, AClickedLinkNavigatesTheWindowAfterTheClickToTheBookmark) {
    view->Navigate("201", true);
    ASSERT_NE(rtfFrame(), nullptr);
    clickAt(linkPoint());
    // The click only schedules the navigation; the event loop is then pumped twice before it is
    // expected.
    EXPECT_TRUE(host.navigations.empty()) << "nothing happens inside the click";
    EXPECT_EQ(view->Address(), "201");
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(host.navigations.size(), 1u);
    // The bookmark of the field, "bm_Статья_5", is followed without its bm_ prefix and with the
    // underscore turned into a space, in cp1251.
    EXPECT_EQ(host.navigations[0], "202#" + cp1251::fromUtf8("Статья 5"));
    EXPECT_EQ(view->Address(), "202");
    // History holds 201 and then 202.
    EXPECT_EQ(view->HistoryCount(), 2);
    EXPECT_GT(control().VScrollPosition(), 60 * 18 - 300) << "scrolled to the bookmark";
}

// The link dialog writes "N#name" and "#name" through SetLink; both survive
// the saved body and, clicked, open the bookmark (of N, or of this document).
TEST_F(RtfFrameTest, LinksSetOnTheSelectionAreSavedAndFollowedToTheirBookmark) {
    // "#B" is relative, so it resolves to "201#B" and the window stays on 201; the other target
    // leaves for 202.
    const struct {
        std::string target;
        std::string followed;
        const char* shownAfter;
    } cases[] = {
        {"#B", "201#B", "201"},
        {"202#" + cp1251::fromUtf8("Статья 5"), "202#" + cp1251::fromUtf8("Статья 5"), "202"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.followed);
        host.navigations.clear();
        view->Navigate("201", true);
        control().SetSelection(0, 2); // "Go"
        view->DocViewer().SetLink(c.target);
        TMemoryStream saved;
        // The link is saved and loaded back before it is read and clicked, so it must survive the
        // saved body.
        view->DocViewer().SaveToStream(saved, true, false, false);
        saved.SetPosition(0);
        view->DocViewer().LoadDocument("201", saved);
        control().SetSelection(0, 2);
        EXPECT_EQ(view->DocViewer().GetSelLink(), c.target);
        clickAt(linkPoint());
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(host.navigations.size(), 1u);
        EXPECT_EQ(host.navigations[0], c.followed);
        EXPECT_EQ(view->Address(), c.shownAfter);
    }
    EXPECT_GT(control().VScrollPosition(), 60 * 18 - 300) << "scrolled to the bookmark";
}

TEST_F(RtfFrameTest, GotoBookmarkAcceptsTheBodyFormOfNames) {
    view->Navigate("202", true);
    IViewer& viewer = view->DocViewer();
    // The name is given both with and without the bm_ prefix, and both must reach the same scroll
    // position.
    viewer.GotoBookmark(cp1251::fromUtf8("bm_Статья_5"));
    const int position = viewer.GetScrollPos();
    EXPECT_GT(position, 0);
    viewer.SetScrollPos(0);
    viewer.GotoBookmark(cp1251::fromUtf8("Статья_5"));
    EXPECT_EQ(viewer.GetScrollPos(), position);
    viewer.SetScrollPos(0);
    // An unknown name leaves the scroll position unchanged at 0.
    viewer.GotoBookmark("unknown");
    EXPECT_EQ(viewer.GetScrollPos(), 0);
}

TEST_F(RtfFrameTest, BookmarksAreListedAsStoredAndCanBeAddedAndDeleted) {
    view->Navigate("201", true);
    IViewer& viewer = view->DocViewer();
    std::vector<std::string> names;
    viewer.GetBookmarks(names);
    // The stored bm_A_1 and bm_B are listed without the prefix, with the underscore shown as a
    // space.
    EXPECT_EQ(names, (std::vector<std::string>{"A 1", "B"}));
    viewer.SelectAll();
    viewer.AddBookmark("New");
    viewer.DeleteBookmark("b"); // exact names only
    viewer.DeleteBookmark("A 1");
    names.clear();
    viewer.GetBookmarks(names);
    // "New" was added over the whole selection, the lowercase "b" removed nothing, and "A 1" was
    // deleted.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "New"}));
}

TEST_F(RtfFrameTest, DocumentsOfTheSameKindKeepTheFramePicturesReplaceIt) {
    view->Navigate("201", true);
    TViewerFrame* first = &view->Frame();
    view->Navigate("202", true);
    // Documents 201 and 202 are both RTF, so the same frame object is kept.
    EXPECT_EQ(&view->Frame(), first);
    view->Navigate("203", true);
    // A picture body replaces the frame with a graphic frame that holds the decoded 40x20 image.
    auto* picture = dynamic_cast<TGraphicFrame*>(&view->Frame());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ImgView().Image().size(), QSize(40, 20));
    view->Navigate("201", true);
    EXPECT_NE(rtfFrame(), nullptr);
}

TEST_F(RtfFrameTest, AnEditorBodyOpensInTheEditorFrameWhoseOwnLinksNavigateTheWindow) {
    view->Navigate("204", true);
    auto* editor = dynamic_cast<TRichViewFrame*>(&view->Frame());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->Frame().Class(), FrameClass::RichView);
    // Editor bodies open read-only in the viewer window.
    EXPECT_TRUE(view->Frame().Editable()->GetReadOnly());
    std::vector<std::string> bookmarks;
    view->DocViewer().GetBookmarks(bookmarks);
    EXPECT_EQ(bookmarks, std::vector<std::string>{"A_1"});

    // The click lands 8 px right of the start cursor, inside "Editor link". The navigation then
    // arrives only after the event loop runs.
    QTest::mouseClick(
        editor->Editor().viewport(), Qt::LeftButton, {},
        editor->Editor().cursorRect(QTextCursor(editor->Editor().document())).center() +
            QPoint(8, 0));
    EXPECT_TRUE(host.navigations.empty()) << "nothing happens inside the click";
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(host.navigations, std::vector<std::string>{"204#A_1"});
}

TEST_F(RtfFrameTest, SelectionOnlyRtfReadsBackAsTheSelectedText) {
    view->Navigate("201", true);
    IViewer& viewer = view->DocViewer();
    // The selection covers the link "Go" and the following " and".
    control().SetSelection(0, 6); // "Go and"
    TMemoryStream rtf;
    viewer.SaveToStream(rtf, true, true, true);
    TSectionList back;
    RtfParseBytes(back, rtf.Memory(), rtf.Bytes().size());
    back.SelFirst = 0;
    // The whole parsed-back list is selected, so SelectedText returns all that was written: the
    // selected text plus a paragraph end as CRLF.
    back.SelLast = back.NextIndex();
    EXPECT_EQ(SelectedText(back), "Go and\r\n");
    ASSERT_GT(back.Count(), 0u);
    const auto& paragraph = static_cast<const TSection&>(back[0]);
    // The first font run keeps the link target, so selection-only RTF carries links as well as
    // text.
    EXPECT_EQ(paragraph.Fonts[0].LinkTarget, "202#" + cp1251::fromUtf8("Статья 5"));
}

TEST_F(RtfFrameTest, FontLinkAndAlignmentCommandsChangeTheSelection) {
    view->Navigate("201", true);
    IViewer& viewer = view->DocViewer();
    TFontTable& table = control().FontTable();
    const size_t fonts = table.Count();
    // The selection covers "text" in document 201.
    control().SetSelection(7, 11);
    QFont font(QStringLiteral("Arial"), 14);
    viewer.ApplyFont(font);
    // The first ApplyFont adds one entry to the font table, and applying the same font again adds
    // none.
    EXPECT_EQ(table.Count(), fonts + 1);
    viewer.ApplyFont(font);
    EXPECT_EQ(table.Count(), fonts + 1) << "the same font reuses its entry";
    QFont back;
    viewer.GetSelFont(back);
    EXPECT_EQ(back.family(), QStringLiteral("Arial"));
    EXPECT_EQ(back.pointSize(), 14);
    EXPECT_TRUE(viewer.CanSetLink());
    viewer.SetLink("999");
    EXPECT_EQ(viewer.GetSelLink(), "999");
    // An empty target removes the link from the selection.
    viewer.SetLink("");
    EXPECT_EQ(viewer.GetSelLink(), "");
    // Alignment 1 maps to TAlignment::Center on the first section.
    viewer.SetAlignment(1);
    EXPECT_EQ(static_cast<TSection&>(control().Document()[0]).Alignment, TAlignment::Center);
    viewer.SetSelLength(3);
    EXPECT_EQ(viewer.GetSelLength(), 4);
    viewer.SetSelLength(0);
    // With nothing selected, CanSetLink turns false.
    EXPECT_FALSE(viewer.CanSetLink());
}

TEST_F(RtfFrameTest, FindAndFontSizeGoThroughTheControl) {
    view->Navigate("202", true);
    IViewer& viewer = view->DocViewer();
    // Finding "more" in document 202 scrolls down to the second block of paragraphs, while a
    // missing word returns false.
    EXPECT_TRUE(viewer.FindText("more", false));
    EXPECT_GT(viewer.GetScrollPos(), 0);
    EXPECT_FALSE(viewer.FindText("absent", false));
    view->ApplyFontSize(20);
    EXPECT_EQ(viewer.GetFontSize(), 20);
}

TEST_F(RtfFrameTest, PrintSelectionPrintsOnlyTheSelectedText) {
    // Skipped when pdftotext is absent, since the printed PDF is checked through its extracted
    // text.
    if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "no pdftotext";
    view->Navigate("201", true);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("selection.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Printing goes to the PDF printer, and the previous printer is restored straight after
    // PrintSelection.
    QPrinter* previous = SwapCurrentPrinter(&printer);
    control().SetSelection(7, 11); // "text"
    view->DocViewer().PrintSelection();
    SwapCurrentPrinter(previous);
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("pdftotext '" + pdf.toStdString() + "' - 2>/dev/null").c_str(), "r"), pclose);
    char buffer[1024];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    // Only the selected "text" appears in the PDF; the "Go" link before it must be absent.
    EXPECT_NE(text.find("text"), std::string::npos);
    EXPECT_EQ(text.find("Go"), std::string::npos);
}

TEST_F(RtfFrameTest, ABodyTheReaderRejectsShowsNoDocument) {
    // Navigation neither throws nor loses the address, but the body counts as not loaded from the
    // base.
    EXPECT_NO_THROW(view->Navigate("205", true));
    EXPECT_EQ(view->Address(), "205");
    EXPECT_FALSE(view->LoadedFromBase());
    view->DocViewer().SelectAll();
    // The viewer shows the noDocument string from SetUp followed by CRLF.
    EXPECT_EQ(cp1251::toUtf8(view->DocViewer().GetSelText()), "Документ отсутствует\r\n");
}

TEST_F(RtfFrameTest, LinksOfAFolderListingOpenTheirNodes) {
    TTreeNode* root = catalogue->TreeBase.GetFirstNode();
    ASSERT_NE(root, nullptr);
    // A folder's address is "P" followed by its tree node handle.
    view->Navigate("P" + std::to_string(root->Handle()), true);
    ASSERT_NE(rtfFrame(), nullptr);
    const auto& first = static_cast<const TSection&>(control().Document()[0]);
    ASSERT_FALSE(first.Fonts.empty());
    const std::string target = first.Fonts[0].LinkTarget;
    // The first run of the listing must link to another "P" address.
    ASSERT_EQ(target.rfind("P", 0), 0u);
    clickAt(linkPoint());
    QApplication::processEvents();
    QApplication::processEvents();
    // The listing's "\\l" without a name leaves an empty bookmark, which the
    // frame does not pass on.
    EXPECT_EQ(view->Address(), target.substr(0, target.find('#')));
    // History holds the listing and the opened node.
    EXPECT_EQ(view->HistoryCount(), 2);
}

} // namespace
