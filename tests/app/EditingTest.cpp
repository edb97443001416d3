// Writing one's own documents through the main window: the edit button is
// offered exactly for documents of the user base shown in an editing frame,
// it switches the frame between reading and editing, and the user's
// documents open in the editor frame whatever their body.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/UserBase.h"
#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "search/UserEdit.h"
#include "view/FrmView.h"
#include "view/RichViewFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTabWidget>

#include <deque>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Scripted answers for the shell prompts: document dialogs are answered from a queue in order, the
// save question returns the chosen `save` value and counts each call, folder dialogs and modal
// dialogs are always refused, and confirmations always accept.
struct EditingPrompts : IShellPrompts {
    std::deque<DocumentDialogState> documents; // answers of the document dialog
    SaveChoice save = SaveChoice::Save;
    // Counts AskSave calls; the save test resets it before each case so it can check that leaving
    // a modified document asks exactly once.
    int saveQuestions = 0;

    bool EditFolderDialog(FolderDialogState&) override { return false; }
    // Each call takes the front answer, so consecutive newDocument calls each get their own title;
    // an empty queue reports the dialog as cancelled.
    bool EditDocumentDialog(DocumentDialogState& state) override {
        if (documents.empty()) return false;
        state = documents.front();
        documents.pop_front();
        return true;
    }
    void ShowMessage(std::string_view, MessageIcon) override {}
    bool Confirm(const QString&) override { return true; }
    SaveChoice AskSave(const QString&) override {
        ++saveQuestions;
        return save;
    }
    void Inform(const QString&) override {}
    // Rejecting every modal dialog keeps any dialog the window opens from blocking the test.
    int Exec(QDialog&) override { return QDialog::Rejected; }
};

class EditingTest : public MainWindowFixture<EditingPrompts> {
protected:
    TUserBase& user() { return *main->GetCatalogue().UserBase(); }
    QAction* edit() { return main->Action(Command::Edit); }
    // A new document of the user base, opened in the active window.
    int newDocument(const char* utf8) {
        main->PageControl()->setCurrentIndex(0);
        main->TreeBase()->Select(user().RootNode());
        DocumentDialogState state;
        state.title = cp1251::fromUtf8(utf8);
        prompts.documents.push_back(state);
        main->Run(Command::NewDocument);
        return user().GetNodeDocId(main->TreeBase()->Selected());
    }
    // The stream is rewound to 0 after writing; otherwise SetDocStream would start reading at the
    // end and store nothing.
    void writeBody(int docId, const std::string& bytes) {
        ASSERT_TRUE(main->GetCatalogue().Bases().SelectDoc(docId));
        TMemoryStream body;
        body.WriteBytes(bytes);
        body.SetPosition(0);
        main->GetCatalogue().Bases().SetDocStream(body);
    }
    // Returns "(none)" when the document cannot be selected or has no stream, so comparisons fail
    // instead of crashing. Otherwise it reads the whole stream by its reported size.
    std::string body(int docId) {
        if (!main->GetCatalogue().Bases().SelectDoc(docId)) return "(none)";
        std::unique_ptr<TStream> stream = main->GetCatalogue().Bases().GetDocStream();
        if (!stream) return "(none)";
        std::string bytes(static_cast<size_t>(stream->Size()), '\0');
        stream->ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    }
    // Null when the active frame is not editable, which the tests use to tell whether a document
    // landed in the editor frame.
    IEditableViewer* editor() { return main->ActiveView()->Frame().Editable(); }
    // The selection is collapsed to zero length afterwards so later typing or commands do not act
    // on a leftover select-all.
    std::string text() {
        IViewer& viewer = main->ActiveView()->DocViewer();
        viewer.SelectAll();
        const std::string all = viewer.GetSelText();
        viewer.SetSelLength(0);
        return all;
    }
};

TEST_F(EditingTest, TheEditButtonIsShownOnlyForTheUsersDocuments) {
    // Checked before any document is opened.
    EXPECT_FALSE(edit()->isVisible()) << "no window";
    const int own = newDocument("Свой");
    const struct {
        const char* what;
        std::string address;
        bool shown;
    } cases[] = {
        {"a document of a base file", "101", false},
        {"a document of the user base", std::to_string(own), true},
        {"a folder listing of the user base", "P" + std::to_string(user().RootNode()->Handle()),
         false},
        {"an unknown document", "999999", false},
    };
    // "101" is a document of a base file, "P" plus the root handle addresses the folder listing,
    // and 999999 matches no document. Only the user's own document shows and enables the button.
    for (const auto& c : cases) {
        main->NavigateActive(c.address);
        EXPECT_EQ(edit()->isVisible(), c.shown) << c.what;
        EXPECT_EQ(edit()->isEnabled(), c.shown) << c.what;
    }
}

TEST_F(EditingTest, TheEditButtonSwitchesTheFrameAndShowsItsState) {
    const int own = newDocument("Свой");
    ASSERT_NE(editor(), nullptr) << "the user's document is in the editor frame";
    ASSERT_TRUE(edit()->isVisible());
    EXPECT_TRUE(editor()->GetReadOnly()) << "a document opens for reading";
    EXPECT_FALSE(edit()->isChecked());

    // Triggering the action and running the command both toggle the frame, and the checked state
    // mirrors the frame's read-only flag each time.
    edit()->trigger();
    EXPECT_FALSE(editor()->GetReadOnly());
    EXPECT_TRUE(edit()->isChecked());
    main->Run(Command::Edit);
    EXPECT_TRUE(editor()->GetReadOnly());
    EXPECT_FALSE(edit()->isChecked());

    // Editing is left on before navigating away and back, so the final checks prove that a fresh
    // load resets both the frame and the button.
    main->Run(Command::Edit);
    main->NavigateActive("101");
    main->NavigateActive(std::to_string(own));
    EXPECT_TRUE(editor()->GetReadOnly()) << "every load is for reading";
    EXPECT_FALSE(edit()->isChecked()) << "the button follows the frame";
}

TEST_F(EditingTest, TheEditKeyIsNamedInTheButtonsTip) {
    newDocument("Свой");
    // The tooltip is compared with the platform's native text of the key sequence, so the check
    // does not depend on how the platform spells Ctrl.
    EXPECT_EQ(edit()->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(edit()->toolTip().contains(
        QKeySequence(QStringLiteral("Ctrl+E")).toString(QKeySequence::NativeText)))
        << edit()->toolTip().toStdString();
}

TEST_F(EditingTest, TheCatalogueTreeDragsTheSelectedDocumentToTheEditors) {
    const int docId = newDocument("Drag");
    TTreeView& tree = *main->TreeBase();
    EXPECT_TRUE(tree.dragEnabled());
    EXPECT_TRUE(tree.model()->flags(tree.currentIndex()) & Qt::ItemIsDragEnabled);
    // The shared context exposes the catalogue tree and a callback. The callback returns the
    // selected document's id, or 0 once a folder such as the root is selected.
    const TRichViewContext& context = ProgramRichViewContext();
    EXPECT_EQ(context.CatalogueTree.data(), &tree);
    ASSERT_TRUE(context.SelectedDocId);
    EXPECT_EQ(context.SelectedDocId(), docId);
    tree.Select(user().RootNode());
    EXPECT_EQ(context.SelectedDocId(), 0);
}

TEST_F(EditingTest, TheUsersDocumentsOpenInTheEditorFrameWhateverTheirBody) {
    // Only the first document gets a body; the second never has one written. Both still expect
    // RichView, while the base file's RTF document goes to the Rtf frame.
    const int rtf = newDocument("RTF");
    writeBody(rtf, "{\\rtf1\\ansi Words\\par}");
    const int empty = newDocument("Пустой");
    const struct {
        const char* what;
        std::string address;
        FrameClass frame;
    } cases[] = {
        {"an RTF body of the user base", std::to_string(rtf), FrameClass::RichView},
        {"a user document without a body", std::to_string(empty), FrameClass::RichView},
        {"an RTF body of a base file", "101", FrameClass::Rtf},
    };
    for (const auto& c : cases) {
        main->NavigateActive(c.address);
        EXPECT_EQ(main->ActiveView()->Frame().Class(), c.frame) << c.what;
    }
}

TEST_F(EditingTest, PastingIntoTheUsersDocumentKeepsTheEditorFrame) {
    newDocument("Свой");
    // setMimeData transfers ownership of the QMimeData to the clipboard, so it is not deleted
    // here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi Pasted\\par}"));
    QGuiApplication::clipboard()->setMimeData(data);
    // Commands are refreshed so Paste sees the new clipboard contents before it runs.
    main->UpdateCommands();
    main->Run(Command::Paste);
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(main->ActiveView()->IsModified());
    EXPECT_NE(text().find("Pasted"), std::string::npos);
    EXPECT_TRUE(edit()->isVisible());
}

// A body stays as it was stored (RTF here) until it is changed in the
// editor; what the editor saves is its own format, and it opens again in
// the editor with the changes.
TEST_F(EditingTest, LeavingAnEditedDocumentOffersToSaveItInTheEditorsFormat) {
    const std::string rtf = "{\\rtf1\\ansi Before\\par}";
    const int own = newDocument("Свой");
    const struct {
        const char* what;
        SaveChoice answer;
        bool left;
        bool written;
    } cases[] = {
        {"cancelled", SaveChoice::Cancel, false, false},
        {"not saved", SaveChoice::Discard, true, false},
        {"saved", SaveChoice::Save, true, true},
    };
    for (const auto& c : cases) {
        // Leaving first means the body is rewritten while the document is not open, and every case
        // starts from the same stored RTF.
        main->NavigateActive("101");
        writeBody(own, rtf);
        main->NavigateActive(std::to_string(own));
        ASSERT_EQ(text(), "Before") << c.what;
        prompts.saveQuestions = 0;
        main->Run(Command::Edit);
        main->ActiveView()->DocViewer().SelectAll();
        main->ActiveView()->DocViewer().GetControl()->setFocus();
        // With everything selected, one key press carrying the text "After" replaces the whole
        // body.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("After"));
        QApplication::sendEvent(main->ActiveView()->DocViewer().GetControl(), &typed);
        ASSERT_TRUE(main->ActiveView()->IsModified()) << c.what << ": typing modifies";
        prompts.save = c.answer;
        main->NavigateActive("101");
        EXPECT_EQ(prompts.saveQuestions, 1) << c.what;
        // Cancel keeps the document open; Discard and Save both leave for "101".
        EXPECT_EQ(main->ActiveView()->Address() == "101", c.left) << c.what;
        const std::string stored = body(own);
        // rfind with position 0 is a starts-with test: a saved body begins with "-8 " and no
        // longer equals the RTF.
        EXPECT_EQ(stored.rfind("-8 ", 0) == 0, c.written) << c.what;
        EXPECT_EQ(stored == rtf, !c.written) << c.what;
        // The cancelled case leaves the document modified. Clearing the flag stops the next case's
        // first navigation from asking again, which would break its count of one.
        if (!c.left) main->ActiveView()->SetModified(false);
    }
    // The last case saved, so reopening must show the edited text in the editor frame.
    main->NavigateActive(std::to_string(own));
    EXPECT_EQ(main->ActiveView()->Frame().Class(), FrameClass::RichView);
    EXPECT_EQ(text(), "After") << "the saved body opens again";
}

} // namespace
