// The user's own folders and documents through the main window: when the
// popup's editing commands, save and paste are offered, what they do to the
// user base, and that no change of a document is lost by leaving it.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "gui/TreeView.h"
#include "search/EditFolder.h"
#include "search/UserEdit.h"
#include "view/FrmView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <deque>
#include <sys/stat.h>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Scripted answers for the shell's prompts. Each dialog call takes the next queued answer, and an
// empty queue stands for Cancel. Confirm and AskSave return fixed answers and count the questions.
// ShowMessage and Inform only record what they were given, so a test can check what the user would
// have seen.
struct UserPrompts : IShellPrompts {
    std::deque<std::string> folderNames;       // answers of the folder dialog (UTF-8); none: cancel
    std::deque<DocumentDialogState> documents; // answers of the document dialog; none: cancel
    // Returned by every Confirm call; setting it to false answers No to a delete.
    bool confirm = true;
    // Returned by every AskSave call; Cancel is what keeps the main window from closing in the
    // quitting test.
    SaveChoice save = SaveChoice::Save;
    // Message keys in the order they were shown, for example "infFolder" when a folder that still
    // has children is deleted.
    std::vector<std::string> messages;
    std::vector<QString> informed;
    // Counts Confirm and AskSave calls together, so a test can prove that no question at all was
    // asked.
    int questions = 0;

    bool EditFolderDialog(FolderDialogState& state) override {
        if (folderNames.empty()) return false;
        // Names are queued as UTF-8 literals and converted to the base's cp1251 text before the
        // command sees them.
        state.name = cp1251::fromUtf8(folderNames.front());
        folderNames.pop_front();
        return true;
    }
    bool EditDocumentDialog(DocumentDialogState& state) override {
        if (documents.empty()) return false;
        // The whole state is replaced, so a queued state sets every field the real dialog would
        // have filled.
        state = documents.front();
        documents.pop_front();
        return true;
    }
    // Only the key is kept; the icon plays no part in any expectation.
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    bool Confirm(const QString&) override {
        ++questions;
        return confirm;
    }
    SaveChoice AskSave(const QString&) override {
        ++questions;
        return save;
    }
    void Inform(const QString& text) override { informed.push_back(text); }
    // Any other dialog run through Exec counts as rejected, so no test blocks on a modal window.
    int Exec(QDialog&) override { return QDialog::Rejected; }
};

// Builds a document dialog answer with only the title set, converted from UTF-8 to cp1251; every
// other field keeps its default.
DocumentDialogState titled(const char* utf8) {
    DocumentDialogState state;
    state.title = cp1251::fromUtf8(utf8);
    return state;
}

// Runs the real main window against UserPrompts; `main` and `prompts` come from the fixture.
class UserCommandsTest : public MainWindowFixture<UserPrompts> {
protected:
    // The errSave string with its %s is where the prefix checked by
    // AFailedSaveKeepsTheChangesAndSaysWhy comes from.
    void WriteProgramFiles() override {
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nusrBase=Мои документы\n"
                               "newFolder=Новая папка\nnewDoc=Новый документ\n"
                               "errSave=Не записан: %s\n");
    }
    // The user base is dereferenced without a check; every test here relies on the catalogue
    // having one.
    TUserBase& user() { return *main->GetCatalogue().UserBase(); }
    TTreeNode* userRoot() { return user().RootNode(); }
    // Reads the action's current state, which only changes when UpdateCommands runs; select() and
    // the clipboard tests call it first for that reason.
    bool enabled(Command command) { return main->Action(command)->isEnabled(); }
    // Selects `node` in the catalogue tab.
    void select(TTreeNode* node) {
        // Tab 0 is the catalogue; the commands depend on the current tab, and the search tab at
        // index 2 turns them all off.
        main->PageControl()->setCurrentIndex(0);
        main->TreeBase()->Select(node);
        // Without this the actions would keep the states computed for the previous selection.
        main->UpdateCommands();
    }
    // Queues one name, runs NewFolder on the selected parent and returns whatever is selected
    // afterwards; the tests take that node to be the new folder.
    TTreeNode* newFolder(TTreeNode* parent, const char* utf8) {
        select(parent);
        prompts.folderNames.push_back(utf8);
        main->Run(Command::NewFolder);
        return main->TreeBase()->Selected();
    }
    // Same pattern as newFolder; ANewDocumentGoesIntoTheFolderOfTheSelectionAndOpens checks that
    // the new document really ends up selected and opened.
    TTreeNode* newDocument(TTreeNode* at, const char* utf8) {
        select(at);
        prompts.documents.push_back(titled(utf8));
        main->Run(Command::NewDocument);
        return main->TreeBase()->Selected();
    }
    // Converts each child's cp1251 text to UTF-8 so it can be compared with the Cyrillic literals.
    std::vector<std::string> childTexts(TTreeNode* node) {
        std::vector<std::string> texts;
        for (int i = 0; i < node->Count(); ++i)
            texts.push_back(cp1251::toUtf8(node->Item(i)->Text()));
        return texts;
    }
    void putOnClipboard(const char* format, const std::string& bytes) {
        // QClipboard::setMimeData takes ownership of the data, so the raw new is not deleted here.
        auto* data = new QMimeData;
        data->setData(QLatin1String(format), QByteArray::fromStdString(bytes));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Returns "(none)" when the identifier selects nothing or the document has no body. It changes
    // the current document of the catalogue's bases as a side effect.
    std::string savedBody(int docId) {
        if (!main->GetCatalogue().Bases().SelectDoc(docId)) return "(none)";
        std::unique_ptr<TStream> body = main->GetCatalogue().Bases().GetDocStream();
        if (!body) return "(none)";
        // The buffer is sized from the stream and filled in one read.
        std::string bytes(static_cast<size_t>(body->Size()), '\0');
        body->ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    }
};

TEST_F(UserCommandsTest, EditingCommandsAreOfferedOnlyOnTheUserBase) {
    TTreeNode* folder = newFolder(userRoot(), "Папка");
    TTreeNode* document = newDocument(folder, "Документ");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(document, nullptr);
    // The first child of the catalogue's first node serves as a base-file node; the next assertion
    // shows it is not owned by the user base.
    TTreeNode* readOnly = main->GetCatalogue().TreeBase.GetFirstNode()->GetFirstChild();
    ASSERT_NE(main->GetCatalogue().Bases().FindOwner(readOnly, -1), &user());

    // The order of this array fixes the order of every `expected` vector below.
    const Command editing[] = {Command::NewDocument, Command::EditNode, Command::DeleteNode,
                               Command::NewFolder,   Command::CopyNode, Command::PasteNode};
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::vector<bool> expected; // in the order of `editing`
    } cases[] = {
        {"the catalogue root",
         [&] { select(main->GetCatalogue().TreeBase.GetFirstNode()); },
         {false, false, false, false, false, false}},
        {"a base file", [&] { select(readOnly); }, {false, false, false, false, false, false}},
        {"the user root, nothing marked",
         [&] { select(userRoot()); },
         {true, true, true, true, true, false}},
        {"a user folder, a document marked",
         [&] {
             // Marks the document as the copy mark and then selects the folder; this is the only
             // case whose Paste is expected on.
             select(document);
             main->Run(Command::CopyNode);
             select(folder);
         },
         {true, true, true, true, true, true}},
        {"a user document, a document marked",
         [&] { select(document); },
         {true, true, true, true, true, false}},
        {"the search tab",
         [&] { main->PageControl()->setCurrentIndex(2); },
         {false, false, false, false, false, false}},
    };
    // The cases share state and run in order: the mark set in the fourth case is still there in
    // the fifth, where Paste is still expected off with the marked document itself selected.
    for (const auto& c : cases) {
        c.arrange();
        // The message names the case and the command's number, so a failure shows which cell of
        // the table differed.
        for (size_t i = 0; i < std::size(editing); ++i)
            EXPECT_EQ(enabled(editing[i]), c.expected[i])
                << c.what << ": command " << static_cast<int>(editing[i]);
    }
}

TEST_F(UserCommandsTest, ANewDocumentGoesIntoTheFolderOfTheSelectionAndOpens) {
    TTreeNode* folder = newFolder(userRoot(), "Папка");
    TTreeNode* first = newDocument(folder, "Первый");
    ASSERT_EQ(first->Parent(), folder);
    // Here the selected node is a document, so the new one is expected beside it, in the same
    // folder.
    TTreeNode* second = newDocument(first, "Второй"); // beside the selected document
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), folder);
    EXPECT_EQ(second->ImageIndex(), image::Document);
    ASSERT_NE(main->ActiveView(), nullptr);
    // A matching Tag shows that the new document was opened in the active window.
    EXPECT_EQ(main->ActiveView()->Tag(), user().GetNodeDocId(second)) << "opened";
    EXPECT_EQ(main->TreeBase()->Selected(), second) << "synchronised";
    IViewer& page = main->ActiveView()->DocViewer();
    // A new document has no body yet, so selecting everything gives an empty text.
    page.SelectAll();
    EXPECT_EQ(page.GetSelText(), "") << "a document without a body yet is an empty page";

    select(folder);
    // The documents queue is empty, so the dialog counts as cancelled.
    main->Run(Command::NewDocument); // the dialog is cancelled
    // Two children are the first and second documents; the cancelled command adds none.
    EXPECT_EQ(folder->Count(), 2) << "a cancelled document leaves no node";
}

TEST_F(UserCommandsTest, DeleteRefusesAFullFolderAndSelectsTheNodeBefore) {
    TTreeNode* folder = newFolder(userRoot(), "Папка");
    TTreeNode* document = newDocument(folder, "Документ");
    select(folder);
    // Deleting a folder that still has a child is refused with the infFolder message, before any
    // question is asked.
    main->Run(Command::DeleteNode);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"infFolder"});
    EXPECT_EQ(prompts.questions, 0);
    ASSERT_EQ(folder->Count(), 1);

    select(document);
    prompts.confirm = false;
    // Confirm returns false, so the document stays.
    main->Run(Command::DeleteNode);
    ASSERT_EQ(folder->Count(), 1) << "answered No";

    prompts.confirm = true;
    main->Run(Command::DeleteNode);
    EXPECT_EQ(folder->Count(), 0);
    // After the only child is deleted, the selection moves to the node before it, which is its
    // parent folder.
    EXPECT_EQ(main->TreeBase()->Selected(), folder) << "the node before the first child";

    // Now that the folder is empty it is deleted like any node, and the selection falls back to
    // the user root.
    main->Run(Command::DeleteNode); // the folder is empty now
    EXPECT_EQ(userRoot()->Count(), 0);
    EXPECT_EQ(main->TreeBase()->Selected(), userRoot());
}

TEST_F(UserCommandsTest, MovingKeepsTheIdentifierAndNeverGoesBelowItself) {
    TTreeNode* a = newFolder(userRoot(), "А");
    TTreeNode* inner = newFolder(a, "Внутри");
    TTreeNode* b = newFolder(userRoot(), "Б");
    TTreeNode* document = newDocument(a, "Документ");
    const int id = user().GetNodeDocId(document);

    // Each round marks `a` afresh; pasting it into itself or into its own child leaves it where it
    // was.
    for (TTreeNode* target : {a, inner}) { // into itself, below itself
        select(a);
        main->Run(Command::CopyNode);
        select(target);
        main->Run(Command::PasteNode);
        EXPECT_EQ(a->Parent(), userRoot());
    }
    select(document);
    main->Run(Command::CopyNode);
    select(b);
    // A document mark pasted onto another folder is offered.
    ASSERT_TRUE(enabled(Command::PasteNode));
    main->Run(Command::PasteNode);
    ASSERT_EQ(document->Parent(), b);
    // The moved node keeps its identifier, so this is a move and not a copy.
    EXPECT_EQ(user().GetNodeDocId(document), id);
    EXPECT_EQ(main->CopyMark(), nullptr) << "used up";
    EXPECT_FALSE(enabled(Command::PasteNode));
}

TEST_F(UserCommandsTest, TheCopyMarkGoesWithEditingAndWithItsNode) {
    TTreeNode* folder = newFolder(userRoot(), "Папка");
    TTreeNode* document = newDocument(folder, "Документ");
    select(document);
    main->Run(Command::CopyNode);
    ASSERT_EQ(main->CopyMark(), document);
    // The documents queue is empty, so the edit dialog is cancelled, yet the mark is already gone.
    main->Run(Command::EditNode); // cancelled, still clears the mark
    EXPECT_EQ(main->CopyMark(), nullptr);

    // The document is still selected, so it is marked again and then deleted, with confirm still
    // true.
    main->Run(Command::CopyNode);
    main->Run(Command::DeleteNode);
    EXPECT_EQ(main->CopyMark(), nullptr) << "a deleted node is no mark";
    select(folder);
    // With no mark left, Paste stays off even on a folder.
    EXPECT_FALSE(enabled(Command::PasteNode));
}

TEST_F(UserCommandsTest, EditingADocumentRetitlesItAndSortsItsFolder) {
    TTreeNode* folder = newFolder(userRoot(), "Папка");
    TTreeNode* b = newDocument(folder, "Б");
    newDocument(folder, "В");
    select(b);
    // Renaming "Б" to "Я последний" makes it sort after "В" in the folder.
    prompts.documents.push_back(titled("Я последний"));
    main->Run(Command::EditNode);
    EXPECT_EQ(childTexts(folder), (std::vector<std::string>{"В", "Я последний"}));
    // The edited document is reopened, and its window now carries the new title.
    EXPECT_EQ(main->ActiveView()->Title(), cp1251::fromUtf8("Я последний")) << "opened again";
}

TEST_F(UserCommandsTest, SaveWritesTheWindowBodyAndClearsTheModifiedMark) {
    TTreeNode* document = newDocument(userRoot(), "Документ");
    TFrmView* view = main->ActiveView();
    putOnClipboard("text/rtf", "{\\rtf1\\ansi Saved words\\par}");
    // Paste depends on the clipboard, so the actions are recomputed after the clipboard is filled.
    main->UpdateCommands();
    ASSERT_TRUE(enabled(Command::Paste));
    main->Run(Command::Paste);
    ASSERT_TRUE(view->IsModified());
    ASSERT_TRUE(enabled(Command::Save));
    main->Run(Command::Save);
    EXPECT_FALSE(view->IsModified());
    EXPECT_FALSE(enabled(Command::Save));
    // The pasted words have to be found in the body read back from the user base after passing
    // through SavedBodyAsRtf.
    EXPECT_NE(kvelo::testing::SavedBodyAsRtf(savedBody(user().GetNodeDocId(document)))
                  .find("Saved words"),
              std::string::npos);
}

TEST_F(UserCommandsTest, AFailedSaveKeepsTheChangesAndSaysWhy) {
    TTreeNode* document = newDocument(userRoot(), "Документ");
    TFrmView* view = main->ActiveView();
    // A folder where the body file should go: no write can replace it.
    const std::string body = user().DocFilePath(user().GetNodeDocId(document));
    ::mkdir(body.substr(0, body.rfind('/')).c_str(), 0755);
    ASSERT_EQ(::mkdir(body.c_str(), 0755), 0);
    // Marks the view modified so that Save has something to write.
    view->SetModified(true);
    main->Run(Command::Save);
    // The failed save leaves the document modified, so its changes are not dropped.
    EXPECT_TRUE(view->IsModified());
    ASSERT_EQ(prompts.informed.size(), 1u);
    // The message is the errSave text from WriteProgramFiles with its %s filled in.
    EXPECT_TRUE(prompts.informed[0].startsWith(QStringLiteral("Не записан: ")))
        << prompts.informed[0].toStdString();
}

// Three RTF MIME names are offered. text/plain is not offered, even though its bytes look like
// RTF. Two cases go through the view's own popup item instead of the main command.
TEST_F(UserCommandsTest, PasteTakesRtfUnderEveryNameProgramsUse) {
    newDocument(userRoot(), "Документ");
    TFrmView* view = main->ActiveView();
    const struct {
        const char* format;
        bool offered;
        bool fromPopup; // the document window's own popup item
    } cases[] = {{"text/rtf", true, false},
                 {"text/richtext", true, true},
                 {"application/rtf", true, false},
                 {"text/plain", false, true}};
    for (const auto& c : cases) {
        // Resetting the flag lets each case show its own paste.
        view->SetModified(false);
        // The pasted text contains the format name, so the page shows which case it came from.
        putOnClipboard(c.format, std::string("{\\rtf1 From ") + c.format + "\\par}");
        main->UpdateCommands();
        EXPECT_EQ(enabled(Command::Paste), c.offered) << c.format;
        if (c.fromPopup)
            view->DoClick(6);
        else
            main->Run(Command::Paste);
        // Modified only when the format is offered: clicking the popup item with only text/plain
        // on the clipboard changes nothing.
        EXPECT_EQ(view->IsModified(), c.offered) << c.format;
        view->DocViewer().SelectAll();
        if (c.offered) {
            EXPECT_NE(view->DocViewer().GetSelText().find(c.format), std::string::npos) << c.format;
        }
    }
}

TEST_F(UserCommandsTest, PasteIsNotOfferedForDocumentsOfBaseFiles) {
    putOnClipboard("text/rtf", "{\\rtf1 x\\par}");
    // Opens a document of a base file in the active window.
    main->NavigateActive("101");
    main->UpdateCommands();
    EXPECT_FALSE(enabled(Command::Paste));
    // Running Paste anyway still leaves the document unmodified.
    main->Run(Command::Paste);
    EXPECT_FALSE(main->ActiveView()->IsModified());
}

TEST_F(UserCommandsTest, QuittingOffersModifiedDocumentsAndCanBeCancelled) {
    TTreeNode* document = newDocument(userRoot(), "Документ");
    main->ActiveView()->SetModified(true);
    // Cancel in the save question refuses the close event and keeps the changes.
    prompts.save = SaveChoice::Cancel;
    QCloseEvent cancelled;
    QApplication::sendEvent(main.get(), &cancelled);
    EXPECT_FALSE(cancelled.isAccepted());
    EXPECT_TRUE(main->ActiveView()->IsModified());

    // With Save chosen, the close goes ahead and the body is written to the user base, so
    // savedBody no longer answers "(none)".
    prompts.save = SaveChoice::Save;
    QCloseEvent saved;
    QApplication::sendEvent(main.get(), &saved);
    EXPECT_TRUE(saved.isAccepted());
    EXPECT_NE(savedBody(user().GetNodeDocId(document)), "(none)");
}

TEST_F(UserCommandsTest, ARecoveredUserBaseIsReportedOnceTheWindowIsUp) {
    // The window is destroyed before its user base file is replaced, so the next window reads the
    // damaged file when it starts.
    main.reset();
    // The identifier counter, then a root record whose two child counts differ.
    const uint8_t damaged[] = {0x80, 0x96, 0x98, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0};
    // Written over the user base file in the user folder, where the next window looks for it.
    WriteFileAtomic(AppSettings().UserDir + "USERDOC.KVL", damaged, sizeof damaged);
    main = std::make_unique<TFrmMain>(prompts);
    // The report is deferred until the event loop runs, after construction has finished.
    EXPECT_TRUE(prompts.informed.empty()) << "not while the window is being made";
    QApplication::processEvents();
    // One round of events gives exactly one report.
    ASSERT_EQ(prompts.informed.size(), 1u);
    QApplication::processEvents();
    // A second round of events adds no further report.
    EXPECT_EQ(prompts.informed.size(), 1u) << "once";

    prompts.informed.clear();
    main.reset();
    main = std::make_unique<TFrmMain>(prompts); // the damaged file was set aside
    QApplication::processEvents();
    EXPECT_TRUE(prompts.informed.empty());
}

// Runs `answer` on the modal dialog of type D once it is shown.
template <class D> void whenShown(std::function<void(D&)> answer) {
    // singleShot(0) queues the lambda for the next event-loop pass; that pass runs inside the
    // modal dialog's own loop, because the dialog call below blocks until the dialog closes. The
    // answer is captured by value because whenShown has returned by then.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // ASSERT_NE only returns from this lambda; the dialog would then stay open.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(ShellPromptsTest, TheEditingQuestionsAreAnsweredByTheDialogs) {
    FolderDialogState folder;
    folder.name = cp1251::fromUtf8("Новая папка");
    // grey is set before the dialog and is expected unchanged afterwards: the dialog only edits
    // the name.
    folder.grey = true;
    whenShown<TFrmEditFolder>([](TFrmEditFolder& d) {
        EXPECT_EQ(d.EditFolder()->text(), QStringLiteral("Новая папка"));
        d.EditFolder()->setText(QStringLiteral("Архив"));
        d.BtnOK()->click();
    });
    // DialogPrompts shows the real dialog; it answers true because OK was clicked.
    ASSERT_TRUE(DialogPrompts().EditFolderDialog(folder));
    EXPECT_EQ(folder.name, cp1251::fromUtf8("Архив"));
    EXPECT_TRUE(folder.grey) << "the folder keeps its kind";

    DocumentDialogState document = titled("Договор");
    whenShown<TFrmUserEdit>([](TFrmUserEdit& d) {
        EXPECT_EQ(d.EditTitle()->text(), QStringLiteral("Договор"));
        // Only the number is changed; the title comes in from `titled`.
        d.EditNumber()->setText(QStringLiteral("17"));
        d.BtnOK()->click();
    });
    ASSERT_TRUE(DialogPrompts().EditDocumentDialog(document));
    EXPECT_EQ(document.number, "17");

    // A rejected dialog makes EditDocumentDialog answer false.
    whenShown<TFrmUserEdit>([](TFrmUserEdit& d) { d.reject(); });
    EXPECT_FALSE(DialogPrompts().EditDocumentDialog(document));
}

} // namespace
