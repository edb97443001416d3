// The bookmark tab of the main window: the enabling rules of its commands,
// filing a document (TFormUserBookMark through the window), renaming and
// deleting in TreeBook, opening bookmarks, writing the bookmark file shortly
// after each change and at exit, telling once when that fails, restoring
// the file from its backup; and TFormEditBookMark on a real document frame.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "search/BookmarkPrompts.h"
#include "search/FormEditBookMark.h"
#include "search/FormUserBookMark.h"
#include "view/FrmView.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <fstream>
#include <optional>
#include <sys/stat.h>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Scripted answers to the window's prompts. Folder names and confirmations are taken from the
// front of their queues. Questions and message keys are recorded for checks, and dialogs run
// through exec, which rejects by default.
struct ScriptedPrompts : IShellPrompts {
    std::deque<std::optional<std::string>> folderNames; // empty or nullopt: cancelled
    std::deque<bool> confirmations;                     // empty: No
    std::vector<QString> questions;
    std::vector<std::string> messages;
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };

    bool EditFolderDialog(FolderDialogState& state) override {
        if (folderNames.empty()) return false;
        const std::optional<std::string> name = folderNames.front();
        folderNames.pop_front();
        // A nullopt entry cancels the dialog and leaves the state untouched.
        if (name) state.name = *name;
        return name.has_value();
    }
    bool EditDocumentDialog(DocumentDialogState& state) override {
        // The document dialog is always accepted with the title "Mine".
        state.title = "Mine";
        return true;
    }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    bool Confirm(const QString& text) override {
        questions.push_back(text);
        // An empty queue answers No, so a test with no confirmations declines every question.
        if (confirmations.empty()) return false;
        const bool yes = confirmations.front();
        confirmations.pop_front();
        return yes;
    }
    void Inform(const QString&) override {}
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

int64_t fileSize(const std::string& path) {
    struct stat st {};
    // Gives -1 when the file cannot be stat-ed, so tests can tell a missing file from an empty
    // one.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

class BookmarksTest : public MainWindowFixture<ScriptedPrompts> {
protected:
    void WriteProgramFiles() override {
        // Resource strings for the root caption and for the questions the tests compare word for
        // word.
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nusrBook=Закладки\n"
                               "delBook=Удалить закладку?\ndelFolder=Удалить папку?\n"
                               "restoreBook=Восстановить?\n");
    }
    TTreeNodes& book() { return main->GetCatalogue().TreeBook; }
    TTreeNode* bookRoot() { return book().GetFirstNode(); }
    std::string userDir() { return AppSettings().UserDir; }
    std::string bookFile() { return userDir() + "bookmark.kvl"; }

    // A bookmark of `docId`, or a folder when it is 0.
    TTreeNode* addBookNode(TTreeNode* parent, const std::string& utf8, int32_t docId) {
        // Node texts are stored in code page 1251, so the UTF-8 literal is converted.
        TTreeNode* node = book().AddChild(parent, cp1251::fromUtf8(utf8));
        // docId 0 marks a folder, with folder and open-folder images; a bookmark uses the document
        // image in both states.
        const int image = docId ? image::Document : image::Folder;
        node->SetImageIndex(image);
        node->SetSelectedIndex(docId ? image::Document : image::FolderOpen);
        // The record carrying DocId becomes the node's object, which the command rules and the
        // writer read.
        auto record = TDocInfo::New();
        record->DocId = docId;
        node->SetObject(std::move(record));
        return node;
    }
    // The bookmark tab with `node` selected in TreeBook.
    void selectOnBookTab(TTreeNode* node) {
        // Index 1 is the bookmark tab; UpdateCommands runs so command states follow the selection
        // at once.
        main->PageControl()->setCurrentIndex(1);
        main->TreeBook()->Select(node);
        main->UpdateCommands();
    }
    bool enabled(Command command) { return main->Action(command)->isEnabled(); }
    // Waits for the delayed write of the bookmark file.
    bool flushed() {
        // The bookmark base clears Modified once its delayed write is done; this waits up to 3 s
        // for that.
        return QTest::qWaitFor([this] { return !main->GetCatalogue().BookBase()->Modified(); },
                               3000);
    }
    // The bookmark file as a new run would read it: one line per node,
    // indented by level, with the document identifier of bookmarks.
    std::vector<std::string> stored() {
        // Reads the file through a fresh tree and TBookBase, as a new run would, so checks see
        // what was written, not the live tree.
        TTreeNodes tree{"TreeBook"};
        TBookBase reader(tree, userDir());
        std::vector<std::string> lines;
        // Starts below the root and walks GetNext through nested nodes in order; level-1 nodes get
        // no indent, so a bookmark inside a folder reads " Name #101".
        for (TTreeNode* n = tree.GetFirstNode()->GetFirstChild(); n; n = n->GetNext()) {
            const TDocInfo* record = NodeRecord(n);
            lines.push_back(std::string(n->Level() - 1, ' ') + n->Text() +
                            (IsDocument(n) && record ? " #" + std::to_string(record->DocId) : ""));
        }
        return lines;
    }
};

TEST_F(BookmarksTest, TheBookmarkTreeStartsWithItsRootAlone) {
    ASSERT_NE(main->GetCatalogue().BookBase(), nullptr);
    ASSERT_NE(bookRoot(), nullptr);
    EXPECT_EQ(bookRoot()->Text(), cp1251::fromUtf8("Закладки"));
    EXPECT_EQ(bookRoot()->Count(), 0);
    // -1 means no file: an untouched tree is never written.
    EXPECT_EQ(fileSize(bookFile()), -1) << "nothing is written without a change";
}

TEST_F(BookmarksTest, CommandStatesFollowTheWindowAndTheBookmarkTree) {
    TTreeNode* folder = addBookNode(bookRoot(), "Папка", 0);
    TTreeNode* mark = addBookNode(folder, "Первый", 101);
    enum Tree { Base, Book };
    struct Case {
        const char* what;
        bool window;     // document 101 open
        Tree tree;       // the active tab
        TTreeNode* node; // selected in TreeBook
        bool newMark, previous, next, rename, popupEdit, popupDelete;
    } cases[] = {
        {"no window, catalogue tab", false, Base, nullptr, false, false, false, false, false,
         false},
        {"document, root on the bookmark tab", true, Book, bookRoot(), true, false, true, false,
         false, false},
        {"folder on the bookmark tab", true, Book, folder, true, true, true, true, true, true},
        {"last bookmark on the bookmark tab", false, Book, mark, false, true, false, true, true,
         true},
        {"bookmark selected, catalogue tab", true, Base, mark, true, true, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        // Document 101 opens once, and later window cases reuse it.
        if (c.window && main->Views().empty()) main->NavigateActive("101");
        if (!c.window)
            for (TFrmView* view : main->Views())
                view->parentWidget()->close();
        // Lets the closed windows leave the window list before the states are read.
        QApplication::processEvents();
        main->TreeBook()->Select(c.node);
        main->PageControl()->setCurrentIndex(c.tree == Base ? 0 : 1);
        main->UpdateCommands();
        EXPECT_EQ(enabled(Command::NewBookmark), c.newMark) << c.what;
        EXPECT_EQ(enabled(Command::PreviousBookmark), c.previous) << c.what;
        EXPECT_EQ(enabled(Command::NextBookmark), c.next) << c.what;
        EXPECT_EQ(enabled(Command::RenameBookmark), c.rename) << c.what;
        // Delete follows the rename column in every case.
        EXPECT_EQ(enabled(Command::DeleteBookmark), c.rename) << c.what << ": as renaming";
        EXPECT_EQ(enabled(Command::EditNode), c.popupEdit) << c.what;
        EXPECT_EQ(enabled(Command::DeleteNode), c.popupDelete) << c.what;
    }
}

TEST_F(BookmarksTest, DocumentBookmarksNeedASelectionInAnEditableDocument) {
    EXPECT_FALSE(enabled(Command::DocumentBookmarks));
    main->NavigateActive("101");
    main->UpdateCommands();
    EXPECT_FALSE(enabled(Command::DocumentBookmarks)) << "no selection";
    main->Run(Command::SelectAll);
    // SelectAll gives a selection, so editability is what blocks the command, and kDisabledReason
    // holds its resource key.
    EXPECT_FALSE(enabled(Command::DocumentBookmarks)) << "the demo base is read-only";
    EXPECT_EQ(
        main->Action(Command::DocumentBookmarks)->property(TFrmMain::kDisabledReason).toString(),
        QStringLiteral("whyNotEditable"));
}

TEST_F(BookmarksTest, InAUserDocumentTheInDocumentBookmarksCanBeAdded) {
    TUserBase* user = main->GetCatalogue().UserBase();
    ASSERT_NE(user, nullptr);
    // The document is made in the user base, which can be edited, unlike the demo base.
    TTreeNode* made = user->NewDocument(user->RootNode(), 0);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(user->SelectDoc(user->GetNodeDocId(made)));
    const std::string body = "{\\rtf1\\ansi A paragraph of the user's own.\\par}";
    TMemoryStream stream(std::vector<uint8_t>(body.begin(), body.end()));
    user->SetDocStream(stream);
    main->NavigateActive(std::to_string(user->GetNodeDocId(made)));
    main->Run(Command::SelectAll);
    ASSERT_TRUE(enabled(Command::DocumentBookmarks));
    TFrmView* view = main->ActiveView();
    ASSERT_FALSE(view->IsModified());
    // The dialog script types a name into EditName and clicks ButtonAdd before accepting.
    prompts.exec = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("Mark"));
        dialog.findChild<QPushButton*>(QStringLiteral("ButtonAdd"))->click();
        return int(QDialog::Accepted);
    };
    main->Run(Command::DocumentBookmarks);
    std::vector<std::string> names;
    view->DocViewer().GetBookmarks(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Mark"}));
    // Adding an in-document bookmark marks the window modified, so it is saved with the document.
    EXPECT_TRUE(view->IsModified()) << "saved with the document";
}

TEST_F(BookmarksTest, RestoreIsOfferedOnTheRootWhileTheBackupIsLarger) {
    struct Case {
        int64_t backup, current; // bytes; -1: no file
        bool onRoot, bookTab;
        bool visible;
    } cases[] = {
        {-1, -1, true, true, false}, {10, -1, true, true, true},  {10, 4, true, true, true},
        {10, 10, true, true, false}, {10, 20, true, true, false}, {10, 4, false, true, false},
        {10, 4, true, false, false},
    };
    TTreeNode* folder = addBookNode(bookRoot(), "Папка", 0);
    // Each case starts with neither file present.
    for (const Case& c : cases) {
        ::unlink((userDir() + "bookmark.bak").c_str());
        ::unlink(bookFile().c_str());
        // Files get that many bytes: {10, 4} is a 10-byte backup with a 4-byte file, so Restore
        // shows; at {10, 10} the sizes are equal and it stays hidden.
        if (c.backup >= 0) std::ofstream(userDir() + "bookmark.bak") << std::string(c.backup, 'b');
        if (c.current >= 0) std::ofstream(bookFile()) << std::string(c.current, 'k');
        main->PageControl()->setCurrentIndex(c.bookTab ? 1 : 0);
        main->TreeBook()->Select(c.onRoot ? bookRoot() : folder);
        main->UpdateCommands();
        // Visible only with the root selected on the bookmark tab and a backup larger than the
        // file, or with no file at all.
        EXPECT_EQ(main->Action(Command::RestoreBookmarks)->isVisible(), c.visible)
            << c.backup << " " << c.current << " " << c.onRoot << " " << c.bookTab;
    }
}

TEST_F(BookmarksTest, NewBookmarkFilesTheDocumentAndShowsItOnTheBookmarkTab) {
    TTreeNode* folder = addBookNode(bookRoot(), "Папка", 0);
    main->NavigateActive("101");
    // Picks the first child of the dialog tree's root and clicks OK; returning dialog.result()
    // passes on what OK set. The bookmark is then expected inside the folder.
    prompts.exec = [](QDialog& dialog) {
        auto& form = dynamic_cast<TFormUserBookMark&>(dialog);
        form.SelectNode(form.DialogTree().GetFirstNode()->GetFirstChild());
        form.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        return dialog.result();
    };
    main->Run(Command::NewBookmark);
    ASSERT_EQ(folder->Count(), 1);
    TTreeNode* added = folder->GetFirstChild();
    EXPECT_EQ(main->PageControl()->currentIndex(), 1);
    EXPECT_EQ(main->ActiveTree(), main->TreeBook());
    EXPECT_EQ(main->TreeBook()->Selected(), added);
    // The new bookmark takes the window's title as its text.
    EXPECT_EQ(added->Text(), main->Views()[0]->Title()) << "named after the window";
    ASSERT_TRUE(flushed());
    // The folder is unindented and the bookmark below it is indented one space, with its id after
    // "#".
    EXPECT_EQ(stored(),
              (std::vector<std::string>{cp1251::fromUtf8("Папка"), " " + added->Text() + " #101"}));
}

TEST_F(BookmarksTest, BookmarksOpenTheirDocumentsByDoubleClickEnterAndSteps) {
    TTreeNode* folder = addBookNode(bookRoot(), "Папка", 0);
    TTreeNode* first = addBookNode(folder, "Первый", 101);
    TTreeNode* second = addBookNode(bookRoot(), "Третий", 103);
    selectOnBookTab(bookRoot());
    // From the root, stepping goes to the folder and then into it; stepping onto a bookmark opens
    // its document.
    main->Run(Command::NextBookmark);
    EXPECT_EQ(main->TreeBook()->Selected(), folder);
    main->Run(Command::NextBookmark);
    EXPECT_EQ(main->TreeBook()->Selected(), first);
    // No window was open, so the step creates one.
    ASSERT_EQ(main->Views().size(), 1u) << "a window is made when none is active";
    EXPECT_EQ(main->ActiveView()->Tag(), 101);
    EXPECT_TRUE(folder->Expanded());

    main->TreeBook()->Select(second);
    // The double click opens 103, and Views stays at one window, as checked at the end.
    emit main->TreeBook()->NodeDoubleClicked(second, Qt::NoModifier);
    EXPECT_EQ(main->ActiveView()->Tag(), 103);
    main->TreeBook()->Select(first);
    // Return on a bookmark opens its document like a double click.
    QTest::keyClick(main->TreeBook(), Qt::Key_Return);
    EXPECT_EQ(main->ActiveView()->Tag(), 101);
    // Stepping back from the first bookmark reaches the folder without opening another window.
    main->Run(Command::PreviousBookmark);
    EXPECT_EQ(main->TreeBook()->Selected(), folder);
    EXPECT_EQ(main->Views().size(), 1u);
}

TEST_F(BookmarksTest, DeleteAsksByKindAndWritesTheFile) {
    TTreeNode* folder = addBookNode(bookRoot(), "Папка", 0);
    addBookNode(folder, "Первый", 101);
    TTreeNode* mark = addBookNode(bookRoot(), "Второй", 102);
    selectOnBookTab(mark);
    // The confirmation queue is still empty, so the answer is No: nothing is removed and nothing
    // is due for writing.
    main->Run(Command::DeleteBookmark); // No
    EXPECT_EQ(bookRoot()->Count(), 2);
    EXPECT_FALSE(main->GetCatalogue().BookBase()->Modified());
    // One Yes for the bookmark deleted next and one for the folder after it.
    prompts.confirmations = {true, true};
    main->Run(Command::DeleteBookmark);
    EXPECT_EQ(bookRoot()->Count(), 1);
    selectOnBookTab(folder);
    // The folder gets its own question, different from the bookmark's.
    main->Run(Command::DeleteNode); // the popup's "Удалить..." on the bookmark tab
    EXPECT_EQ(bookRoot()->Count(), 0);
    EXPECT_EQ(prompts.questions, (std::vector<QString>{QStringLiteral("Удалить закладку?"),
                                                       QStringLiteral("Удалить закладку?"),
                                                       QStringLiteral("Удалить папку?")}));
    ASSERT_TRUE(flushed());
    EXPECT_TRUE(stored().empty());
    // Even with no nodes left, the written file holds at least 4 bytes.
    EXPECT_GE(fileSize(bookFile()), 4);
}

TEST_F(BookmarksTest, KeysRenameAndDeleteOnTheBookmarkTree) {
    TTreeNode* mark = addBookNode(bookRoot(), "Второй", 102);
    main->show();
    // Key clicks reach the tree only once the window is active.
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    selectOnBookTab(mark);
    main->TreeBook()->setFocus();
    QTest::keyClick(main->TreeBook(), Qt::Key_F2);
    auto* editor = main->TreeBook()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "F2 opens the editor";
    // 300 characters go in, more than the bookmark text keeps.
    editor->setText(QString(300, QLatin1Char('R')));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(mark->Text(), std::string(255, 'R')) << "cut to 255 characters";
    ASSERT_TRUE(flushed());
    EXPECT_EQ(stored(), (std::vector<std::string>{std::string(255, 'R') + " #102"}));

    // Delete asks, and the queued Yes lets it remove the bookmark.
    prompts.confirmations = {true};
    main->TreeBook()->setFocus();
    QTest::keyClick(main->TreeBook(), Qt::Key_Delete);
    EXPECT_EQ(bookRoot()->Count(), 0);
}

TEST_F(BookmarksTest, ACancelledRenameStillMarksTheBookmarksModified) {
    TTreeNode* mark = addBookNode(bookRoot(), "Второй", 102);
    main->show();
    selectOnBookTab(mark);
    main->Run(Command::RenameBookmark);
    auto* editor = main->TreeBook()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("не то"));
    // Escape ends editing and leaves the text unchanged.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(mark->Text(), cp1251::fromUtf8("Второй"));
    // The file is still written, because a cancelled rename marks the base modified too.
    ASSERT_TRUE(flushed());
    EXPECT_EQ(stored(), (std::vector<std::string>{cp1251::fromUtf8("Второй #102")}));
}

TEST_F(BookmarksTest, TheRootCannotBeRenamedOrDeleted) {
    selectOnBookTab(bookRoot());
    prompts.confirmations = {true};
    main->TreeBook()->setFocus();
    // Delete and F2 on the root do nothing: no question is asked and no editor opens.
    QTest::keyClick(main->TreeBook(), Qt::Key_Delete);
    QTest::keyClick(main->TreeBook(), Qt::Key_F2);
    EXPECT_EQ(book().Count(), 1);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(main->TreeBook()->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(BookmarksTest, ChangesAreWrittenAtExitWithoutWaiting) {
    TTreeNode* mark = addBookNode(bookRoot(), "Второй", 102);
    selectOnBookTab(mark);
    prompts.confirmations = {true};
    addBookNode(bookRoot(), "Третий", 103);
    // Deletes "Второй", which stayed selected while "Третий" was added.
    main->Run(Command::DeleteBookmark);
    // Destroying the window writes pending changes at once, before the delayed write would.
    main.reset();
    EXPECT_EQ(stored(), (std::vector<std::string>{cp1251::fromUtf8("Третий #103")}));
}

TEST_F(BookmarksTest, AFailedWriteIsReportedOnceAndKeepsTheChanges) {
    addBookNode(bookRoot(), "Первый", 101);
    TTreeNode* second = addBookNode(bookRoot(), "Второй", 102);
    // A folder where the file should be: no write can replace it.
    ASSERT_EQ(::mkdir(bookFile().c_str(), 0755), 0);
    prompts.confirmations = {true, true};
    selectOnBookTab(second);
    main->Run(Command::DeleteBookmark);
    // Waits past the delayed write; Modified stays set because the write into a folder failed.
    QTest::qWait(500);
    EXPECT_TRUE(main->GetCatalogue().BookBase()->Modified());
    selectOnBookTab(bookRoot()->GetFirstChild());
    main->Run(Command::DeleteBookmark);
    QTest::qWait(500);
    // Two failed writes produce a single message.
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{"errBookSave"}));
    EXPECT_TRUE(main->GetCatalogue().BookBase()->Modified());

    // With the folder gone the next write succeeds, and no further message appears.
    ASSERT_EQ(::rmdir(bookFile().c_str()), 0);
    addBookNode(bookRoot(), "Третий", 103);
    selectOnBookTab(bookRoot()->GetFirstChild());
    prompts.confirmations = {true};
    main->Run(Command::DeleteBookmark);
    ASSERT_TRUE(flushed());
    // The three bookmarks have all been deleted, so the file as written holds none.
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(BookmarksTest, RestorePutsTheBackupBackAndReloadsTheTree) {
    // A first run leaves two bookmarks.
    addBookNode(bookRoot(), "Первый", 101);
    addBookNode(bookRoot(), "Второй", 102);
    // SetModified forces a write at exit, so the next run starts from a file with two bookmarks.
    main->GetCatalogue().BookBase()->SetModified();
    main.reset();
    // The new window reads the file written by the previous one.
    main = std::make_unique<TFrmMain>(prompts);
    ASSERT_EQ(bookRoot()->Count(), 2);
    // This run deletes one; the backup keeps the state at the start of the run.
    selectOnBookTab(bookRoot()->GetFirstChild());
    // In order: Yes to the delete, No to the first restore, Yes to the second.
    prompts.confirmations = {true, false, true};
    main->Run(Command::DeleteBookmark);
    ASSERT_TRUE(flushed());
    selectOnBookTab(bookRoot());
    // The backup holds the two-bookmark state from the start of the run and is larger than the
    // one-bookmark file, so Restore shows.
    ASSERT_TRUE(main->Action(Command::RestoreBookmarks)->isVisible());

    // The model tester checks that the tree model stays consistent through the reload and fails
    // the test at once otherwise.
    QAbstractItemModelTester tester(main->TreeBook()->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    main->Run(Command::RestoreBookmarks); // No
    EXPECT_EQ(bookRoot()->Count(), 1);
    main->Run(Command::RestoreBookmarks);
    EXPECT_EQ(prompts.questions.back(), QStringLiteral("Восстановить?"));
    ASSERT_EQ(bookRoot()->Count(), 2);
    EXPECT_EQ(bookRoot()->GetFirstChild()->Text(), cp1251::fromUtf8("Первый"));
    // After the reload the root is selected.
    EXPECT_EQ(main->TreeBook()->Selected(), bookRoot());
    EXPECT_FALSE(main->Action(Command::RestoreBookmarks)->isVisible()) << "file and backup agree";
    EXPECT_EQ(stored(), (std::vector<std::string>{cp1251::fromUtf8("Первый #101"),
                                                  cp1251::fromUtf8("Второй #102")}));
}

// TFormEditBookMark over the frame of a real document window.
class EditBookMarkTest : public BookmarksTest {
protected:
    // Prompts for the bookmark form: Confirm gives `yes`, Inform records message keys, and folder
    // dialogs are declined.
    struct Prompts : IBookmarkPrompts {
        std::vector<std::string> informed;
        bool yes = true;
        bool EditFolderDialog(FolderDialogState&) override { return false; }
        bool Confirm(const QString&) override { return yes; }
        void Inform(std::string_view key) override { informed.emplace_back(key); }
    } bookPrompts;
    // Counts the form's modification callbacks.
    int modified = 0;

    void SetUp() override {
        BookmarksTest::SetUp();
        // The window is dropped so the demo package can be rewritten with document 101 holding
        // Zeta before Alpha. A new window then opens that document.
        main.reset();
        nlohmann::json manifest = demoManifest();
        manifest["documents"][0]["text"] =
            "{\\rtf1 {\\*\\bkmkstart Zeta}{\\*\\bkmkend Zeta}Body one\\par "
            "{\\*\\bkmkstart Alpha}{\\*\\bkmkend Alpha}Body two\\par}";
        pack("main.phb", manifest);
        main = std::make_unique<TFrmMain>(prompts);
        main->NavigateActive("101");
    }
    IViewer& viewer() { return main->ActiveView()->DocViewer(); }
    std::unique_ptr<TFormEditBookMark> open(bool editable) {
        // Each modification the form reports increments `modified`.
        return std::make_unique<TFormEditBookMark>(
            viewer(), editable, [this] { ++modified; }, bookPrompts);
    }
    static QPushButton* button(QDialog& form, const char* name) {
        return form.findChild<QPushButton*>(QLatin1String(name));
    }
    static QStringList listed(QDialog& form) {
        QStringList names;
        auto* list = form.findChild<QListWidget*>(QStringLiteral("ListBoxName"));
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    std::vector<std::string> viewerBookmarks() {
        std::vector<std::string> names;
        viewer().GetBookmarks(names);
        // Sorted, so the checks do not depend on the order the viewer lists bookmarks in.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EditBookMarkTest, ButtonRulesFollowSelectionEditabilityAndTheList) {
    struct Case {
        bool selection, editable;
        bool noSelectionMark, add, del;
    } cases[] = {
        {false, true, true, false, true},
        {true, true, false, true, true},
        {true, false, false, false, false},
        {false, false, true, false, false},
    };
    for (const Case& c : cases) {
        // SetSelLength(0) removes any selection left by an earlier case.
        if (c.selection)
            viewer().SelectAll();
        else
            viewer().SetSelLength(0);
        auto form = open(c.editable);
        const std::string what = std::to_string(c.selection) + std::to_string(c.editable);
        // Listed alphabetically, Alpha before Zeta, although the document holds Zeta first.
        EXPECT_EQ(listed(*form), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta")}))
            << what;
        EXPECT_EQ(form->NoSelection(), c.noSelectionMark) << what;
        EXPECT_FALSE(button(*form, "ButtonGoto")->isEnabled()) << what;
        form->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("Новая"));
        EXPECT_EQ(button(*form, "ButtonAdd")->isEnabled(), c.add) << what << ": typed name";
        form->findChild<QListWidget*>(QStringLiteral("ListBoxName"))->setCurrentRow(0);
        // Choosing a listed name enables Goto in every case, read-only included.
        EXPECT_TRUE(button(*form, "ButtonGoto")->isEnabled()) << what << ": listed and visited";
        EXPECT_EQ(button(*form, "ButtonDel")->isEnabled(), c.del) << what;
        // Clear empties the name, which disables Add again.
        button(*form, "ButtonClear")->click();
        EXPECT_FALSE(button(*form, "ButtonAdd")->isEnabled()) << what << ": no name";
    }
}

TEST_F(EditBookMarkTest, TheNameStartsAsTheSelectedTextWithoutItsParagraphEnd) {
    viewer().SelectAll();
    // At least two characters, so a stripped paragraph end still leaves text to compare.
    ASSERT_GE(viewer().GetSelText().size(), 2u);
    auto form = open(true);
    const QString name = form->findChild<QLineEdit*>(QStringLiteral("EditName"))->text();
    EXPECT_FALSE(name.endsWith(QLatin1Char('\n'))) << name.toStdString();
    EXPECT_FALSE(name.endsWith(QLatin1Char('\r'))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Body one"))) << name.toStdString();
}

TEST_F(EditBookMarkTest, AddRefusesANameTakenInAnyCaseAndAddsANewOne) {
    viewer().SelectAll();
    auto form = open(true);
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("EditName"));
    // "aLPHA" clashes with Alpha when case is ignored: the dblBook message appears and nothing is
    // modified.
    edit->setText(QStringLiteral("aLPHA"));
    button(*form, "ButtonAdd")->click();
    EXPECT_EQ(bookPrompts.informed, (std::vector<std::string>{"dblBook"}));
    EXPECT_EQ(modified, 0);
    edit->setText(QStringLiteral("Middle"));
    button(*form, "ButtonAdd")->click();
    EXPECT_EQ(listed(*form), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Middle"),
                                          QStringLiteral("Zeta")}));
    EXPECT_EQ(viewerBookmarks(), (std::vector<std::string>{"Alpha", "Middle", "Zeta"}));
    EXPECT_EQ(modified, 1);
}

TEST_F(EditBookMarkTest, DeleteAsksAndRemovesFromListAndDocument) {
    auto form = open(true);
    auto* list = form->findChild<QListWidget*>(QStringLiteral("ListBoxName"));
    // Row 1 is Zeta, since the list is sorted.
    list->setCurrentRow(1); // Zeta
    // A No answer leaves the list, the document and the counter unchanged.
    bookPrompts.yes = false;
    button(*form, "ButtonDel")->click();
    EXPECT_EQ(listed(*form).size(), 2);
    EXPECT_EQ(modified, 0);
    bookPrompts.yes = true;
    button(*form, "ButtonDel")->click();
    EXPECT_EQ(listed(*form), (QStringList{QStringLiteral("Alpha")}));
    EXPECT_EQ(viewerBookmarks(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(modified, 1);
}

TEST_F(EditBookMarkTest, InAReadOnlyDocumentTheButtonsDoNothingEvenWhenPressed) {
    viewer().SelectAll();
    auto form = open(false);
    form->findChild<QListWidget*>(QStringLiteral("ListBoxName"))->setCurrentRow(0);
    button(*form, "ButtonGoto")->click(); // visiting is allowed
    // invokeMethod emits clicked even on a disabled button, which click() would not do, so the
    // form itself must refuse the change.
    QMetaObject::invokeMethod(button(*form, "ButtonAdd"), "clicked");
    QMetaObject::invokeMethod(button(*form, "ButtonDel"), "clicked");
    EXPECT_EQ(viewerBookmarks(), (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(modified, 0);
}

} // namespace
