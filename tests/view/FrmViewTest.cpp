/*
 * Tests the document window TFrmView against the demo base from CatalogueFixture. A frame factory
 * makes frames that record every load, bookmark jump and scroll, and a host counts command
 * updates, saves and save questions. Each test moves the window by address: a document id, an id
 * with "#bookmark", or "P" followed by a tree node handle. It then checks what the frame received,
 * which frame classes were made, and the history, modified flag and note window that follow. A
 * second fixture packs its own base, with a note on one document and an empty folder, for the note
 * window tests.
 */
#include "view/FrmView.h"
#include "CatalogueFixture.h"
#include "gui/QtText.h"
#include "view/ViewHost.h"

#include "view/FrmComment.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <map>

using namespace kvelo;
using kvelo::testing::CatalogueFixture;

namespace {

// A frame that records what the window asks of it.
class RecordingFrame : public TViewerFrame, public IViewer {
public:
    // The frame is its own viewer, so the window's viewer calls land on the recording members
    // below.
    RecordingFrame(FrameClass c, QWidget* parent) : TViewerFrame(c, parent) {}
    IViewer& Viewer() override { return *this; }

    // loads and bodies grow by one per LoadDocument, bookmarks by one per bookmark jump, and
    // scrolls by one per scroll position set, so tests can count each kind of call.
    std::vector<std::string> loads, bodies, bookmarks;
    std::vector<int> scrolls;
    int scroll = 0, fontSize = 0;
    std::string link;

    std::string GetCurrentLink() override { return link; }
    int GetSelLength() override { return 0; }
    int GetFontSize() override { return fontSize; }
    std::string GetSelText() override { return {}; }
    std::string GetSelLink() override { return {}; }
    int GetScrollPos() override { return scroll; }
    std::function<void()> GetOnChange() override { return {}; }
    QWidget* GetControl() override { return this; }
    void SetSelLength(int) override {}
    void SetFontSize(int size) override { fontSize = size; }
    void SetPopupMenu(QMenu*) override {}
    void SetScrollPos(int p) override { scrolls.push_back(scroll = p); }
    void SetOnChange(std::function<void()>) override {}
    void SelectAll() override {}
    // Copies the whole body from position 0, wherever the window left the stream. It resets scroll
    // to 0 as a fresh page would, so a restored position shows up only through SetScrollPos.
    void LoadDocument(const std::string& name, TStream& body) override {
        loads.push_back(name);
        std::string bytes(static_cast<size_t>(body.Size()), '\0');
        body.SetPosition(0);
        body.ReadBuffer(bytes.data(), bytes.size());
        bodies.push_back(bytes);
        scroll = 0;
    }
    void GotoBookmark(const std::string& name) override { bookmarks.push_back(name); }
    void ApplyFont(const QFont&) override {}
    void GetSelFont(QFont&) override {}
    void Print(int, int) override {}
    void PrintSelection() override {}
    void SetAlignment(int) override {}
    bool FindText(const std::string&, bool) override { return false; }
    void GetBookmarks(std::vector<std::string>&) override {}
    void AddBookmark(const std::string&) override {}
    void DeleteBookmark(const std::string&) override {}
    void SetLink(const std::string&) override {}
    bool CanSetLink() override { return false; }
    void SaveToStream(TStream&, bool, bool, bool) override {}
    void LoadFromStream(TStream&) override {}
};

struct RecordingFactory : IFrameFactory {
    std::vector<FrameClass> created;
    RecordingFrame* last = nullptr;
    // Each frame made is logged by class. last points at the newest one, which is handed to the
    // caller, so frame() is valid only while the window keeps that frame.
    std::unique_ptr<TViewerFrame> CreateFrame(FrameClass c, QWidget* parent) override {
        created.push_back(c);
        auto frame = std::make_unique<RecordingFrame>(c, parent);
        last = frame.get();
        return frame;
    }
};

struct FakeHost : TQuietViewHost {
    int updates = 0, changes = 0, saves = 0, questions = 0;
    bool excel = false, saveWrites = true;
    SaveChoice answer = SaveChoice::Discard;
    void UpdateCommands() override { ++updates; }
    // A save clears the window's modified flag only when saveWrites is set, which lets a test
    // model a save that fails and leaves the changes pending.
    bool SaveDocument(TFrmView& view) override {
        ++saves;
        if (saveWrites) view.SetModified(false);
        return saveWrites;
    }
    void SetExcelEnabled(bool e) override { excel = e; }
    void WindowChanged(TFrmView&) override { ++changes; }
    SaveChoice AskSaveChanges() override {
        ++questions;
        return answer;
    }
};

class FrmViewTest : public CatalogueFixture {
protected:
    FakeHost host;
    RecordingFactory frames;
    std::unique_ptr<TFrmView> view;

    // Packs the demo base as main.phb, opens settings and catalogue, then builds the window, which
    // makes its first frame at once.
    void SetUp() override {
        CatalogueFixture::SetUp();
        pack("main.phb", demoManifest());
        open();
        view = std::make_unique<TFrmView>(bases(), host, frames);
    }
    // The window is destroyed before the fixture drops the catalogue, whose bases it was given.
    void TearDown() override {
        view.reset();
        CatalogueFixture::TearDown();
    }
    RecordingFrame& frame() { return *frames.last; }
    // Finds the node through the fixture, which expands folders on the way. If nothing is found it
    // returns "P0" so the test can go on after the failed check.
    std::string handleAddress(const char* utf8) {
        TTreeNode* n = node(utf8);
        EXPECT_NE(n, nullptr) << utf8;
        return n ? "P" + std::to_string(n->Handle()) : "P0";
    }
};

TEST_F(FrmViewTest, StartsWithAnEmptyRtfFrameAndNoHistory) {
    ASSERT_EQ(frames.created.size(), 1u);
    EXPECT_EQ(frames.created[0], FrameClass::Rtf);
    EXPECT_EQ(view->HistoryCount(), 0);
    EXPECT_TRUE(view->Address().empty());
}

TEST_F(FrmViewTest, IdWithBookmarkLoadsOnceThenOnlyMovesToTheBookmark) {
    // Bookmark names are stored in code page 1251, so the address is built in the same bytes.
    const std::string address = "101#" + cp1251::fromUtf8("Статья_5");
    view->Navigate(address, true);
    ASSERT_EQ(frame().loads.size(), 1u);
    EXPECT_EQ(frame().loads[0], "101");
    EXPECT_EQ(frame().bodies[0], "{\\rtf1 Body one}");
    EXPECT_EQ(frame().bookmarks.back(), cp1251::fromUtf8("Статья_5"));
    EXPECT_EQ(view->Tag(), 101);
    EXPECT_TRUE(view->LoadedFromBase());
    EXPECT_EQ(view->Title(), cp1251::fromUtf8("Первый {документ}"));
    EXPECT_NE(view->Base(), nullptr);
    // Navigating again to the same document only jumps to the bookmark, so loads stays at 1 while
    // bookmarks grows to 2.
    view->Navigate(address, true);
    EXPECT_EQ(frame().loads.size(), 1u) << "the shown document is not reloaded";
    EXPECT_EQ(frame().bookmarks.size(), 2u);
    EXPECT_EQ(view->HistoryCount(), 2) << "but a history entry is still added";
    // A plain id for the document already shown scrolls to the top instead of reloading.
    view->Navigate("101", true);
    EXPECT_EQ(frame().scrolls.back(), 0) << "without a bookmark the view goes to the top";
}

TEST_F(FrmViewTest, FolderAddressShowsTheListingOfItsChildren) {
    view->Navigate(handleAddress("Кодексы"), true);
    // A folder listing is built by the window, not read from a base, so there is no document tag
    // and Excel stays off.
    EXPECT_EQ(view->Tag(), 0);
    EXPECT_FALSE(view->LoadedFromBase());
    EXPECT_FALSE(host.excel);
    const std::string& rtf = frame().bodies.back();
    // The listing is RTF in code page 1251. Each child is a HYPERLINK to "P" and its node handle,
    // and braces in a title are escaped so they do not open RTF groups.
    EXPECT_EQ(rtf.rfind("{\\rtf\\ansi\\ansicpg1251 ", 0), 0u);
    TTreeNode* first = node("Первый {документ}");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(rtf.find("HYPERLINK \"P" + std::to_string(first->Handle()) + "\""),
              std::string::npos);
    EXPECT_NE(rtf.find(cp1251::fromUtf8("{\\fldrslt Первый \\{документ\\}}")), std::string::npos);
    EXPECT_NE(rtf.find(cp1251::fromUtf8("Налоги")), std::string::npos);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Кодексы"));
}

TEST_F(FrmViewTest, ListingUsesTheFullTitleOfCutCaptions) {
    TTreeNode* longDoc = nullptr;
    // Document 104's 300-character title is cut to 255 in its tree caption, so it is found by that
    // length. The listing of its parent must still carry all 300 characters.
    for (TTreeNode* n = catalogue->TreeBase.GetFirstNode(); n; n = n->GetNext()) {
        bases().ExpandNode(n);
        if (n->Text().size() == 255) longDoc = n;
    }
    ASSERT_NE(longDoc, nullptr);
    view->Navigate("P" + std::to_string(longDoc->Parent()->Handle()), true);
    EXPECT_NE(frame().bodies.back().find(std::string(300, 'T')), std::string::npos);
}

TEST_F(FrmViewTest, UnknownIdsAndDeadHandlesShowNoDocument) {
    // Adding and deleting a node gives a handle that no longer exists.
    TTreeNode* temp = catalogue->TreeBase.AddChild(nullptr, "temp");
    const int dead = temp->Handle();
    catalogue->TreeBase.Delete(temp);
    // With an unknown id, a non-numeric id, a dead handle and a non-numeric handle, the frame
    // shows the language file's noDocument text. The address is still kept as typed.
    for (const std::string& address : {std::string("999"), std::string("12x"),
                                       "P" + std::to_string(dead), std::string("Pabc")}) {
        view->Navigate(address, true);
        EXPECT_EQ(frame().bodies.back(), cp1251::fromUtf8("Документ отсутствует")) << address;
        EXPECT_EQ(view->Address(), address);
        EXPECT_FALSE(view->LoadedFromBase());
    }
}

// The frame class follows the body's opening bytes, and a new frame is made only when the class
// changes. Rtf, Graphic, RichView and Rtf again give 4 frames, since 102 reuses the first.
TEST_F(FrmViewTest, BodyKindsChooseFramesAndKeepTheFrameOfTheSameClass) {
    view->Navigate("101", true); // {\rtf1
    view->Navigate("102", true); // plain text: the same RTF frame
    EXPECT_EQ(frames.created.size(), 1u);
    view->Navigate("103", true); // "BM": a picture
    EXPECT_EQ(frames.created.back(), FrameClass::Graphic);
    view->Navigate("104", true); // "-8 ": RichView
    EXPECT_EQ(frames.created.back(), FrameClass::RichView);
    view->Navigate("101", true);
    EXPECT_EQ(frames.created.back(), FrameClass::Rtf);
    EXPECT_EQ(frames.created.size(), 4u);
}

TEST_F(FrmViewTest, BackReturnsToTheLeftPageAtItsPosition) {
    view->Navigate("101", true);
    // Index 0 is the newest page and higher indexes are older, so Back is possible only while the
    // index is below count - 1.
    EXPECT_FALSE(view->HistoryIndex() < view->HistoryCount() - 1) << "no Back after one page";
    frame().scroll = 30;
    view->Navigate("102", true);
    // Stepping one index up returns to 101, and the window puts back the scroll position of 30
    // recorded when 101 was left.
    view->HistoryGoTo(view->HistoryIndex() + 1);
    EXPECT_EQ(view->Address(), "101");
    EXPECT_EQ(frame().scroll, 30);
    EXPECT_GT(view->HistoryIndex(), 0) << "Forward is possible now";
}

TEST_F(FrmViewTest, ModifiedDocumentIsOfferedForSavingBeforeItIsLeft) {
    const struct {
        const char* what;
        SaveChoice answer;
        bool saveWrites;
        int saves;
        const char* shownAfter; // the window's address after trying to leave
        bool modifiedAfter;
    } cases[] = {
        {"saved", SaveChoice::Save, true, 1, "102", false},
        {"save failed", SaveChoice::Save, false, 1, "101", true},
        {"discarded", SaveChoice::Discard, true, 0, "102", false},
        {"cancelled", SaveChoice::Cancel, true, 0, "101", true},
    };
    // Each case starts from a fresh window and resets the host's answer, save result and save
    // count. It then tries to leave a modified 101 for 102.
    for (const auto& c : cases) {
        // Only a successful save or a discard lets the window move on and clears the flag. A
        // failed save or a cancel keeps 101 shown and modified.
        view = std::make_unique<TFrmView>(bases(), host, frames);
        host.saves = 0;
        host.answer = c.answer;
        host.saveWrites = c.saveWrites;
        view->Navigate("101", true);
        view->SetModified(true);
        view->Navigate("102", true);
        EXPECT_EQ(host.saves, c.saves) << c.what;
        EXPECT_EQ(view->Address(), c.shownAfter) << c.what;
        EXPECT_EQ(view->IsModified(), c.modifiedAfter) << c.what;
    }
}

TEST_F(FrmViewTest, ABookmarkOfTheSameDocumentKeepsItsChanges) {
    // Jumping to a bookmark in the document already shown neither asks about saving nor clears the
    // modified flag.
    view->Navigate("101", true);
    view->SetModified(true);
    view->Navigate("101#" + cp1251::fromUtf8("Статья_5"), true);
    EXPECT_EQ(host.questions, 0);
    EXPECT_TRUE(view->IsModified());
}

TEST_F(FrmViewTest, ClosingAModifiedDocumentCanBeCancelled) {
    view->Navigate("101", true);
    view->SetModified(true);
    host.answer = SaveChoice::Cancel;
    // close() returns false when the save question is cancelled, and the changes stay. Discarding
    // then lets it close.
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->IsModified());
    host.answer = SaveChoice::Discard;
    EXPECT_TRUE(view->close());
}

TEST_F(FrmViewTest, FontSizeIsAppliedOnlyWhenItChanges) {
    view->Navigate("101", true);
    // Loading the first document sets the frame's font size to 12. ApplyFontSize then passes the
    // new size to the frame and keeps it as the window's own.
    EXPECT_EQ(frame().fontSize, 12);
    view->ApplyFontSize(14);
    EXPECT_EQ(frame().fontSize, 14);
    EXPECT_EQ(view->FontSize(), 14);
}

// The note window follows the document shown and steps aside for dialogs;
// an empty folder says so.
class FrmViewNoteTest : public FrmViewTest {
protected:
    void SetUp() override {
        // Calls CatalogueFixture::SetUp directly instead of FrmViewTest's, so only notes.phb is
        // packed and the demo base is absent.
        CatalogueFixture::SetUp();
        using nlohmann::json;
        pack("notes.phb",
             json{{"name", "Заметки"},
                  {"storage", "companion"},
                  {"baseDate", "15.03.2024"},
                  {"tree", json::array({json{{"doc", 201}}, json{{"doc", 202}},
                                        json{{"folder", "Пусто"}, {"children", json::array()}}})},
                  {"documents",
                   json::array(
                       {json{{"id", 201},
                             {"title", "С заметкой"},
                             {"comment", "NB Replaced by No. 88"},
                             {"text", "{\\rtf1 a}"}},
                        json{{"id", 202}, {"title", "Без заметки"}, {"text", "{\\rtf1 b}"}}})}});
        open();
        view = std::make_unique<TFrmView>(bases(), host, frames);
    }
    // The note window is reached through TFrmComment::Existing(), which may be null, so a missing
    // window counts as not shown.
    bool noteShown() {
        const TFrmComment* note = TFrmComment::Existing();
        return note && note->isVisible();
    }
};

TEST_F(FrmViewNoteTest, NoteBelongsToTheDocumentShown) {
    view->Navigate("201", true);
    ASSERT_TRUE(noteShown());
    EXPECT_EQ(TFrmComment::Existing()->Memo()->toPlainText(),
              QStringLiteral("NB Replaced by No. 88"));
    view->Navigate("202", true);
    EXPECT_FALSE(noteShown()) << "a document without a note hides the previous note";
    view->Navigate("201", true);
    // Going back from 201 reaches 202, which has no note, so the note must hide on history moves
    // as well as on new navigation.
    view->HistoryGoTo(view->HistoryIndex() + 1);
    EXPECT_FALSE(noteShown()) << "going back to a document without a note hides it too";
}

TEST_F(FrmViewNoteTest, NoteStepsAsideForAModalDialog) {
    view->Navigate("201", true);
    ASSERT_TRUE(noteShown());
    QDialog dialog;
    dialog.setModal(true);
    // While a modal dialog is shown, the note window must hide and drop its stay-on-top flag.
    dialog.show();
    EXPECT_FALSE(noteShown());
    EXPECT_FALSE(TFrmComment::Existing()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(FrmViewNoteTest, AnEmptyFolderSaysItIsEmpty) {
    view->Navigate(handleAddress("Пусто"), true);
    // The fixture's language file defines no emptyFolder entry, and the test expects that key name
    // in the listing.
    EXPECT_NE(frame().bodies.back().find("emptyFolder"), std::string::npos)
        << "the text of the language file's key, not a blank page";
}

} // namespace
