// The viewer control: selection by mouse, links, bookmarks, find, keys,
// the processing flag and the selection operations.
#include "ViewerTestSupport.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"

namespace kvelo {
namespace {

using namespace testing;

class ViewerTest : public ::testing::Test {
protected:
    TRtfViewer viewer;
    void SetUp() override {
        // A visible viewer with a fixed size gives the viewport the geometry that the mouse
        // helpers and scroll positions depend on.
        viewer.resize(420, 200);
        viewer.show();
    }
    void show(const std::string& bodyUtf8) { loadRtf(viewer, monoRtf(bodyUtf8)); }
    // Forty numbered one-line paragraphs with bookmarks b1..b40.
    void showLongDocument() {
        std::string body;
        for (int i = 1; i <= 40; ++i)
            body += "{\\*\\bkmkstart bm_b" + std::to_string(i) + "}Line " + std::to_string(i) +
                    "\\par ";
        show(body);
    }
    void key(int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        // Keys go to the viewer itself, while mouse and wheel events go to its viewport.
        QApplication::sendEvent(&viewer, &event);
    }
};

TEST_F(ViewerTest, DraggingSelectsInEitherDirectionAndSelTextEndsWithCrLf) {
    show("Hello world\\par Second\\par");
    drag(viewer, charPoint(viewer, 0), charPoint(viewer, 5));
    EXPECT_EQ(viewer.SelLength(), 5);
    // SelText ends with CRLF even when the selection stops in the middle of a paragraph.
    EXPECT_EQ(viewer.SelText(), "Hello\r\n");
    drag(viewer, charPoint(viewer, 5), charPoint(viewer, 0));
    EXPECT_EQ(viewer.SelText(), "Hello\r\n");
    // A drag into the next line gives both fragments, each ending in CRLF.
    drag(viewer, charPoint(viewer, 6), charPoint(viewer, 3, 1));
    EXPECT_EQ(viewer.SelText(), "world\r\nSec\r\n");
}

TEST_F(ViewerTest, DoubleClickSelectsTheWordOfCyrillicAndLatinLetters) {
    show("abc Привет2 !?\\par");
    sendMouse(viewer, QEvent::MouseButtonDblClick, charPoint(viewer, 6));
    // The digit belongs to the word, along with the Cyrillic letters.
    EXPECT_EQ(utf8(viewer.SelText()), "Привет2\r\n");
    viewer.SetSelLength(0);
    sendMouse(viewer, QEvent::MouseButtonDblClick, charPoint(viewer, 12));
    // A double click on punctuation selects nothing.
    EXPECT_EQ(viewer.SelLength(), 0);
}

TEST_F(ViewerTest, NoSelectForbidsSelection) {
    show("Hello\\par");
    viewer.SetNoSelect(true);
    drag(viewer, charPoint(viewer, 0), charPoint(viewer, 4));
    // SelectAll is blocked as well as dragging.
    viewer.SelectAll();
    EXPECT_EQ(viewer.SelLength(), 0);
}

TEST_F(ViewerTest, AClickFollowsALinkButADragOverItDoesNot) {
    show("{\\field{\\*\\fldinst HYPERLINK \"1010\"}{\\fldrslt Link}} text\\par");
    std::vector<std::string> clicked;
    viewer.OnLinkClick = [&](const std::string& file, const std::string&) {
        clicked.push_back(file);
        return LinkResult::Followed;
    };
    drag(viewer, charPoint(viewer, 0), charPoint(viewer, 3));
    // A press and release at different places is a selection and not a click.
    EXPECT_TRUE(clicked.empty());
    click(viewer, charPoint(viewer, 1));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], "1010");
    // Following a link leaves its target as CurrentUrl.
    EXPECT_EQ(viewer.CurrentUrl(), "1010");
    click(viewer, charPoint(viewer, 7));
    // A click on plain text after the link does not call the handler again.
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ViewerTest, CurrentUrlFollowsThePointerAndTheRightButton) {
    show("{\\field{\\*\\fldinst HYPERLINK \"1010\"}{\\fldrslt Link}} text\\par");
    std::vector<std::string> covered;
    viewer.OnLinkCovered = [&](const std::string& src) { covered.push_back(src); };
    QMouseEvent over(QEvent::MouseMove, charPoint(viewer, 1), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &over);
    EXPECT_EQ(viewer.CurrentUrl(), "1010");
    EXPECT_EQ(viewer.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent away(QEvent::MouseMove, charPoint(viewer, 8), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &away);
    // Leaving the link clears CurrentUrl, puts the I-beam cursor back and reports an empty source
    // to OnLinkCovered.
    EXPECT_EQ(viewer.CurrentUrl(), "");
    EXPECT_EQ(viewer.viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(covered, (std::vector<std::string>{"1010", ""}));
    // A right-button press over a link sets CurrentUrl again, though the pointer was last reported
    // away from it.
    sendMouse(viewer, QEvent::MouseButtonPress, charPoint(viewer, 2), Qt::RightButton);
    EXPECT_EQ(viewer.CurrentUrl(), "1010");
}

TEST_F(ViewerTest, FollowedLinksReachTheHostAsFileAndBookmark) {
    TMemoryStream body;
    body.WriteBytes(monoRtf("Doc\\par"));
    body.SetPosition(0);
    viewer.LoadDocument("docs\\P12", body);
    std::vector<std::pair<std::string, std::string>> asked;
    viewer.OnLinkClick = [&](const std::string& file, const std::string& bookmark) {
        asked.emplace_back(file, bookmark);
        return LinkResult::Followed;
    };
    // A bare "#" target keeps the current file and hands the host only the bookmark name.
    viewer.FollowLink(cp1251::fromUtf8("#Статья 5"));
    viewer.FollowLink("1010#bm");
    viewer.FollowLink("file:///Dir/Sub/X.RTF");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("docs\\P12"), cp1251::fromUtf8("Статья 5")));
    // A relative file name is resolved against the current file's folder "docs\".
    EXPECT_EQ(asked[1], std::make_pair(std::string("docs\\1010"), std::string("bm")));
    // A file URL loses its scheme, switches to backslashes, goes to lower case and is also placed
    // under "docs\".
    EXPECT_EQ(asked[2], std::make_pair(std::string("docs\\dir\\sub\\x.rtf"), std::string()));
    EXPECT_EQ(viewer.CurrentFile(), "docs\\P12") << "following is the host's work";
}

TEST_F(ViewerTest, AnIgnoredLinkIntoTheDocumentScrollsToItsBookmark) {
    showLongDocument();
    viewer.OnLinkClick = [](const std::string&, const std::string&) { return LinkResult::Ignored; };
    EXPECT_EQ(viewer.FollowLink("#b20"), LinkResult::Ignored);
    EXPECT_EQ(viewer.VScrollPosition(), 19 * kLinePx + viewer.MarginHeight());
    viewer.SetVScrollPosition(0);
    viewer.FollowLink("elsewhere#b20");
    // A link into another file is not scrolled to, even when the host ignores it.
    EXPECT_EQ(viewer.VScrollPosition(), 0) << "another document is the host's to show";
}

TEST_F(ViewerTest, LoadingAnotherDocumentEntersTheHistoryOnce) {
    viewer.SetHistoryMaxCount(5);
    for (const char* name : {"A", "A", "B"}) {
        TMemoryStream body;
        body.WriteBytes(monoRtf("Doc\\par"));
        body.SetPosition(0);
        viewer.LoadDocument(name, body);
    }
    EXPECT_EQ(viewer.CurrentFile(), "B");
    // Loading "A" twice adds no entry, and loading "B" pushes "A", so the history holds one file.
    EXPECT_EQ(viewer.HistoryCount(), 1);
    EXPECT_FALSE(viewer.Processing());
}

TEST_F(ViewerTest, GoToBookmarkIgnoresTheHashAndLetterCaseAndPutsItAtTheTop) {
    showLongDocument();
    ASSERT_TRUE(viewer.GoToBookmark("#B20"));
    const int top = viewer.VScrollPosition();
    // The bookmarked line is put at the top: 19 lines down plus the top margin.
    EXPECT_EQ(top, 19 * kLinePx + viewer.MarginHeight());
    viewer.SetVScrollPosition(0);
    EXPECT_TRUE(viewer.GoToBookmark("b20"));
    EXPECT_EQ(viewer.VScrollPosition(), top);
    // An unknown bookmark returns false and leaves the scroll position alone.
    EXPECT_FALSE(viewer.GoToBookmark("nothing"));
    EXPECT_EQ(viewer.VScrollPosition(), top);
    // The last bookmarks cannot reach the top: the position is clamped.
    EXPECT_TRUE(viewer.GoToBookmark("b40"));
    EXPECT_EQ(viewer.VScrollPosition(), viewer.verticalScrollBar()->maximum());
}

TEST_F(ViewerTest, FindSelectsHitsInOrderAndNeverAcrossParagraphs) {
    show("alpha Beta\\par be\\par ta beta\\par");
    EXPECT_TRUE(viewer.FindText("beta", false));
    EXPECT_EQ(viewer.SelText(), "Beta\r\n");
    EXPECT_TRUE(viewer.FindText("beta", false));
    // The second hit is "beta" in the third paragraph, 3 characters after "ta ".
    EXPECT_EQ(viewer.SelStart(), viewer.Document()[2].FirstIndex + 3);
    EXPECT_FALSE(viewer.FindText("beta", false)); // from the caret on, nothing more
    viewer.SetSelection(0, 0);
    viewer.SetSelLength(0);
    // "bebeta" spans "be" and "ta beta" across a paragraph end, so it is not found even after the
    // caret goes back to 0.
    EXPECT_FALSE(viewer.FindText("bebeta", false));
    // With the second argument true, letter case must match, and "BETA" does not.
    EXPECT_FALSE(viewer.FindText("BETA", true));
}

TEST_F(ViewerTest, FindScrollsAHitBelowTheViewToTheMiddle) {
    showLongDocument();
    ASSERT_TRUE(viewer.FindText("Line 30", true));
    const int hitY = 29 * kLinePx + viewer.MarginHeight();
    EXPECT_EQ(viewer.VScrollPosition(), hitY - viewer.viewport()->height() / 2);
}

TEST_F(ViewerTest, KeysAndWheelScroll) {
    showLongDocument();
    key(Qt::Key_End);
    EXPECT_EQ(viewer.VScrollPosition(), viewer.verticalScrollBar()->maximum());
    key(Qt::Key_Home);
    EXPECT_EQ(viewer.VScrollPosition(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(viewer.VScrollPosition(), TRtfViewer::kLineStepPx);
    key(Qt::Key_Left);
    // Left at scroll position 0 stays at 0.
    EXPECT_EQ(viewer.HScrollPosition(), 0);
    QWheelEvent wheel(QPointF(50, 50), viewer.mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.viewport(), &wheel);
    // One wheel notch down scrolls further than the single line step taken by Down.
    EXPECT_GT(viewer.VScrollPosition(), TRtfViewer::kLineStepPx);
}

TEST_F(ViewerTest, PropertiesKeepTheirBounds) {
    viewer.SetDefFontSize(5);
    // Out-of-range values are replaced rather than stored: font size 5 reads back as 6, margin
    // width 51 as 10, margin height -1 as 5 and a history size of -3 as 0.
    EXPECT_EQ(viewer.DefFontSize(), 6);
    viewer.SetMarginWidth(51);
    viewer.SetMarginHeight(-1);
    EXPECT_EQ(viewer.MarginWidth(), 10);
    EXPECT_EQ(viewer.MarginHeight(), 5);
    viewer.SetHistoryMaxCount(-3);
    EXPECT_EQ(viewer.HistoryMaxCount(), 0);
}

TEST_F(ViewerTest, LoadsStartedWhileProcessingAreIgnored) {
    std::vector<bool> states;
    int nestedLoads = 0;
    viewer.OnProcessing = [&](bool on) {
        states.push_back(on);
        // Only the first time the flag turns on does the handler try a nested load and relayout.
        if (on && nestedLoads++ == 0) {
            loadRtf(viewer, monoRtf("nested\\par"));
            viewer.Relayout();
        }
    };
    show("outer\\par");
    // The nested load is ignored, so the flag goes on and off just once.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    // 5 fits the five letters of "outer", not the six of "nested".
    EXPECT_EQ(viewer.Document().NextIndex(), 5);
}

TEST_F(ViewerTest, ReaderErrorsPropagateAndKeepWhatWasRead) {
    // The group is never closed, so reading throws; the processing flag is still cleared, and the
    // paragraphs read before the error stay in the document.
    EXPECT_ANY_THROW(loadRtf(viewer, "{\\rtf1 first\\par second"));
    EXPECT_FALSE(viewer.Processing());
    EXPECT_GE(viewer.Document().Count(), 1u);
}

TEST_F(ViewerTest, SelectionOperationsChangeFontsAndAlignment) {
    show("one two\\par three\\par");
    viewer.SetSelection(4, 10);
    TFontObj run = *viewer.ApplyToSelection(4).run;
    run.Font.Style = fsBold;
    run.LinkTarget = "77";
    viewer.ApplyToSelection(3, 0, &run);
    viewer.ApplyToSelection(6, 2);
    viewer.Relayout();
    auto& first = static_cast<TSection&>(viewer.Document()[0]);
    auto& second = static_cast<TSection&>(viewer.Document()[1]);
    // After the three ApplyToSelection calls, only the selected part of the first paragraph takes
    // the link: index 2 has none and index 5 has "77".
    EXPECT_EQ(first.Fonts[first.RunIndexAt(2)].LinkTarget, "");
    EXPECT_EQ(first.Fonts[first.RunIndexAt(5)].LinkTarget, "77");
    EXPECT_TRUE(second.Fonts[second.RunIndexAt(0)].Font.Bold());
    // The bold run stops inside "three": index 0 is bold and index 4 is not.
    EXPECT_FALSE(second.Fonts[second.RunIndexAt(4)].Font.Bold());
    EXPECT_EQ(first.Alignment, TAlignment::Right);
    EXPECT_EQ(second.Alignment, TAlignment::Right);
    // The paragraph in the result is the first one the selection touches, and it is null once
    // nothing is selected.
    EXPECT_EQ(viewer.ApplyToSelection(5).paragraph, &first);
    viewer.SetSelLength(0);
    EXPECT_EQ(viewer.ApplyToSelection(5).paragraph, nullptr);
}

TEST_F(ViewerTest, SetSelLengthActsOnlyOnZero) {
    show("Hello\\par");
    viewer.SelectAll();
    // A nonzero length is ignored, so the whole selection of 5 stays.
    viewer.SetSelLength(2);
    EXPECT_EQ(viewer.SelLength(), 5);
    viewer.SetSelLength(0);
    EXPECT_EQ(viewer.SelLength(), 0);
}

TEST_F(ViewerTest, AResizeLaysOutAgainKeepingTheReadingPosition) {
    showLongDocument();
    viewer.GoToBookmark("b10");
    const int position = viewer.ReadingPosition();
    viewer.resize(300, 200);
    // A narrower width lays out the text again but keeps the same reading position.
    EXPECT_EQ(viewer.ReadingPosition(), position);
}

// Copy gives the clipboard RTF that reads back and plain text in which a
// table row is one line of tab-separated cells (it pastes into a
// spreadsheet); a selection from inside a table takes the cells it touches.
TEST_F(ViewerTest, CopyGivesRtfAndTextWithTabSeparatedTableCells) {
    show("Intro\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl "
         "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82\\cell "
         "Sum\\par total\\cell\\row\\trowd\\cellx1000\\cellx2000\\pard\\intbl 1\\cell 20\\cell\\row"
         "\\pard End\\par");
    // There is nothing to copy without a selection, so no mime data is made.
    EXPECT_EQ(viewer.SelectionMimeData(), nullptr);
    viewer.SelectAll();
    std::unique_ptr<QMimeData> data = viewer.SelectionMimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(),
              "Intro\r\n\xD0\xA1\xD1\x87\xD1\x91\xD1\x82\tSum total\r\n1\t20\r\nEnd\r\n");
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    TSectionList back;
    // The RTF on the clipboard is read back with the same reader to show that it round-trips.
    RtfParseBytes(back, rtf.constData(), static_cast<size_t>(rtf.size()));
    EXPECT_EQ(utf8(DocumentText(back)),
              "Intro\n\xD0\xA1\xD1\x87\xD1\x91\xD1\x82\tSum total\n1\t20\nEnd\n");

    viewer.SetSelection(17, 20); // "1" and "20", after Intro, Счёт, Sum and total
    EXPECT_EQ(viewer.SelectionMimeData()->text().toStdString(), "1\t20\r\n");
    EXPECT_TRUE(viewer.CopyToClipboard());
    // CopyToClipboard puts the same plain text on the system clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1\t20\r\n");
}

} // namespace
} // namespace kvelo
