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
#include "view/RtfFrame.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QTabWidget>

#include <deque>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

struct EditingPrompts : IShellPrompts {
    std::deque<DocumentDialogState> documents; // answers of the document dialog
    SaveChoice save = SaveChoice::Save;
    int saveQuestions = 0;

    bool EditFolderDialog(FolderDialogState&) override { return false; }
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
    int Exec(QDialog&) override { return QDialog::Rejected; }
};

// The RTF engine frame with the editing interface: reading after every load,
// its own modified flag, as an editor frame keeps them.
class EditableFrame : public TRtfFrame, public IEditableViewer {
public:
    explicit EditableFrame(QWidget* parent) : TRtfFrame(parent, FrameClass::RichView) {}
    IEditableViewer* Editable() override { return this; }
    bool GetModified() override { return modified; }
    bool GetReadOnly() override { return readOnly; }
    void SetModified(bool value) override { modified = value; }
    void SetReadOnly(bool value) override { readOnly = value; }
    bool modified = false;
    bool readOnly = true;
};

// Editor frames for RichView bodies, the program's frames for the rest.
class EditableFrames : public IFrameFactory {
public:
    std::unique_ptr<TViewerFrame> CreateFrame(FrameClass frameClass, QWidget* parent) override {
        if (frameClass == FrameClass::RichView) return std::make_unique<EditableFrame>(parent);
        return DefaultFrameFactory().CreateFrame(frameClass, parent);
    }
};

class EditingTest : public MainWindowFixture<EditingPrompts> {
protected:
    EditableFrames frames;

    void SetUp() override {
        MainWindowFixture::SetUp();
        main.reset();
        main = std::make_unique<TFrmMain>(prompts, nullptr, frames);
    }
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
    void writeBody(int docId, const std::string& bytes) {
        ASSERT_TRUE(main->GetCatalogue().Bases().SelectDoc(docId));
        TMemoryStream body;
        body.WriteBytes(bytes);
        body.SetPosition(0);
        main->GetCatalogue().Bases().SetDocStream(body);
    }
    EditableFrame* editor() { return dynamic_cast<EditableFrame*>(&main->ActiveView()->Frame()); }
};

TEST_F(EditingTest, TheEditButtonIsShownOnlyForTheUsersDocuments) {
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
    for (const auto& c : cases) {
        main->NavigateActive(c.address);
        EXPECT_EQ(edit()->isVisible(), c.shown) << c.what;
        EXPECT_EQ(edit()->isEnabled(), c.shown) << c.what;
    }
}

TEST_F(EditingTest, TheEditButtonSwitchesTheFrameAndShowsItsState) {
    newDocument("Свой");
    ASSERT_NE(editor(), nullptr) << "the user's document is in the editor frame";
    ASSERT_TRUE(edit()->isVisible());
    EXPECT_FALSE(edit()->isChecked()) << "a document opens for reading";

    edit()->trigger();
    EXPECT_FALSE(editor()->readOnly);
    EXPECT_TRUE(edit()->isChecked());
    main->Run(Command::Edit);
    EXPECT_TRUE(editor()->readOnly);
    EXPECT_FALSE(edit()->isChecked());

    main->Run(Command::Edit);
    editor()->readOnly = true; // the frame went back to reading by itself (a load)
    main->UpdateCommands();
    EXPECT_FALSE(edit()->isChecked()) << "the button follows the frame";
}

TEST_F(EditingTest, TheEditKeyIsNamedInTheButtonsTip) {
    newDocument("Свой");
    EXPECT_EQ(edit()->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(edit()->toolTip().contains(
        QKeySequence(QStringLiteral("Ctrl+E")).toString(QKeySequence::NativeText)))
        << edit()->toolTip().toStdString();
}

TEST_F(EditingTest, TheUsersDocumentsOpenInTheEditorFrameWhateverTheirBody) {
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
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi Pasted\\par}"));
    QGuiApplication::clipboard()->setMimeData(data);
    main->UpdateCommands();
    main->Run(Command::Paste);
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(main->ActiveView()->IsModified());
    EXPECT_TRUE(edit()->isVisible());
}

TEST_F(EditingTest, LeavingAnEditedDocumentOffersToSaveIt) {
    const int own = newDocument("Свой");
    writeBody(own, "{\\rtf1\\ansi Before\\par}");
    main->NavigateActive(std::to_string(own));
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
        main->NavigateActive(std::to_string(own));
        writeBody(own, "{\\rtf1\\ansi Before\\par}");
        main->NavigateActive(std::to_string(own)); // the same address: not left, not asked
        prompts.saveQuestions = 0;
        editor()->modified = true; // typed in the editor, not through the window
        prompts.save = c.answer;
        main->NavigateActive("101");
        EXPECT_EQ(prompts.saveQuestions, 1) << c.what;
        EXPECT_EQ(main->ActiveView()->Address() == "101", c.left) << c.what;
        ASSERT_TRUE(main->GetCatalogue().Bases().SelectDoc(own));
        std::unique_ptr<TStream> body = main->GetCatalogue().Bases().GetDocStream();
        std::string bytes(static_cast<size_t>(body->Size()), '\0');
        body->ReadBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(bytes != "{\\rtf1\\ansi Before\\par}", c.written) << c.what << ": " << bytes;
    }
}

} // namespace
