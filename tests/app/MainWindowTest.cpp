/*
 * Drives the main window over the demo base through its commands and its tree. The tests cover
 * which actions are disabled without a document window, base files left out, placeholder commands
 * and unknown tags, history, double click, Previous and Synchronize, the window list beyond nine
 * windows, copying and local search. Each test starts from the fixture's fresh window;
 * ScriptedPrompts records messages and informs and scripts each dialog through `exec`. The tree
 * helpers match node text after converting UTF-8 to cp1251. They reach nested nodes only when
 * folders are read first.
 */
#include "app/MainWindow.h"
#include "app/Dialogs.h"
#include "app/ShellPrompts.h"
#include "bases/Catalogue.h"
#include "gui/TreeView.h"
#include "MainWindowFixture.h"
#include "view/FrmView.h"

#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QStatusBar>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

struct ScriptedPrompts : IShellPrompts {
    std::vector<std::string> messages;
    // By default every dialog is rejected, and Confirm always declines.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    std::vector<QString> informed;
    bool Confirm(const QString&) override { return false; }
    void Inform(const QString& text) override { informed.push_back(text); }
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

class MainWindowTest : public MainWindowFixture<ScriptedPrompts> {
protected:
    // noLocFind takes the missed query through %s, and skippedBases takes the names of base files
    // left out.
    void WriteProgramFiles() override {
        writeUtf8("kvelo.rus", "[Strings]\nnoDocument=Документ отсутствует\nkvlBase=Базы\n"
                               "docExcl=Утратил силу\nnoLocFind=Нет «%s»\n"
                               "skippedBases=Не открыты файлы баз: %s\n");
    }
    // The action is looked up by object name and dereferenced without a check, so an unknown name
    // crashes rather than failing.
    bool enabled(const char* name) { return main->Action(QLatin1String(name))->isEnabled(); }
    // GetNext walks only nodes already read into the tree, so a folder that has not been read
    // hides its children. The first node whose text matches is returned, or null when none does.
    TTreeNode* find(const std::string& utf8) {
        const std::string text = cp1251::fromUtf8(utf8);
        for (TTreeNode* n = main->GetCatalogue().TreeBase.GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text) return n;
        return nullptr;
    }
    // Every node is expanded as the walk passes it, so the children that ExpandNode reads are
    // still ahead of the walk and get visited too.
    TTreeNode* readAndFind(const std::string& utf8) {
        for (TTreeNode* n = main->GetCatalogue().TreeBase.GetFirstNode(); n; n = n->GetNext())
            main->GetCatalogue().Bases().ExpandNode(n);
        return find(utf8);
    }
};

TEST_F(MainWindowTest, WithoutADocumentWindowItsCommandsAreDisabled) {
    for (const char* name : {"NClose", "NCloseAll", "NSelectAll", "NFind", "NIncFont", "NDecFont",
                             "BtnIncFont", "BtnDecFont", "NTile", "BtnSynh", "NSaveAs", "NDeselect",
                             "NCopy", "BtnBack", "BtnFwd", "BtnSave", "NOpen"})
        EXPECT_FALSE(enabled(name)) << name;
    // Running FontLarger with no window opens none.
    main->Run(Command::FontLarger); // with no window: nothing happens
    EXPECT_TRUE(main->Views().empty());
}

TEST_F(MainWindowTest, BaseFilesLeftOutAreNamedInTheStatusBar) {
    EXPECT_TRUE(main->statusBar()->currentMessage().isEmpty());
    // The window is destroyed before the empty base file is written, so the new window scans a
    // folder that includes it. The file is skipped and named in the status bar, which leaves four
    // bases.
    main.reset();
    writeUtf8("DATA/a-empty.phb", "");
    main = std::make_unique<TFrmMain>(prompts);
    const QString message = main->statusBar()->currentMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("a-empty.phb"))) << message.toStdString();
    EXPECT_EQ(main->GetCatalogue().Bases().Members().size(), 4u)
        << "main.phb, the user base, the results and the bookmarks";
}

TEST_F(MainWindowTest, CommandsOfLaterSubsystemsAreWiredButNotReady) {
    main->UpdateCommands();
    QAction* action = main->Action(Command::Contents);
    EXPECT_FALSE(action->isEnabled());
    // The disabled reason is stored as the key "notReady", and running the command anyway shows
    // exactly one "notReady" message.
    EXPECT_EQ(action->property(TFrmMain::kDisabledReason).toString(), QStringLiteral("notReady"));
    main->Run(Command::Contents);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "notReady");
}

TEST_F(MainWindowTest, UnknownTagsShowErrCmd) {
    main->DoClick(999); // the test hook names commands by Tag
    // The unknown tag produces a single "errCmd" message.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "errCmd");
}

TEST_F(MainWindowTest, OpeningTheRootShowsItsListingAndEnablesWindowCommands) {
    main->TreeBase()->Select(main->GetCatalogue().TreeBase.GetFirstNode());
    main->Run(Command::OpenNew);
    ASSERT_EQ(main->Views().size(), 1u);
    TFrmView* view = main->ActiveView();
    ASSERT_NE(view, nullptr);
    // The root listing's view has Tag 0, and a single page leaves Back disabled.
    EXPECT_EQ(view->Tag(), 0);
    for (const char* name : {"NClose", "NSelectAll", "BtnIncFont", "BtnSynh", "NSaveAs", "NOpen"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_FALSE(enabled("BtnBack")) << "one page: no Back yet";
    main->Run(Command::FontLarger);
    EXPECT_EQ(view->FontSize(), 13);
}

TEST_F(MainWindowTest, HistoryCommandsFollowTheWindow) {
    // Both addresses open in the same view, so Back is enabled and Forward is not; each step then
    // flips them.
    main->NavigateActive("101");
    main->NavigateActive("102");
    EXPECT_TRUE(enabled("BtnBack"));
    EXPECT_FALSE(enabled("BtnFwd"));
    main->Run(Command::Back);
    EXPECT_EQ(main->ActiveView()->Address(), "101");
    EXPECT_FALSE(enabled("BtnBack"));
    EXPECT_TRUE(enabled("BtnFwd"));
    main->Run(Command::Forward);
    EXPECT_EQ(main->ActiveView()->Address(), "102");
}

TEST_F(MainWindowTest, DoubleClickOpensAFolderWithoutExpandingIt) {
    TTreeNode* codes = readAndFind("Кодексы");
    ASSERT_NE(codes, nullptr);
    codes->Collapse();
    // MouseDown is sent before the double click, in the same order as real input.
    emit main->TreeBase()->MouseDown();
    emit main->TreeBase()->NodeDoubleClicked(codes, Qt::NoModifier);
    EXPECT_FALSE(codes->Expanded());
    ASSERT_NE(main->ActiveView(), nullptr);
    EXPECT_EQ(main->ActiveView()->Title(), codes->Text());
    // Expanding directly is refused; only ExpandButtonPressed opens the folder.
    codes->Expand(); // a user expansion outside the expand button is refused
    EXPECT_FALSE(codes->Expanded());
    emit main->TreeBase()->ExpandButtonPressed(codes);
    EXPECT_TRUE(codes->Expanded());
    emit main->TreeBase()->NodeDoubleClicked(codes, Qt::ControlModifier);
    EXPECT_EQ(main->Views().size(), 2u) << "Ctrl+double click opens a new window";
}

TEST_F(MainWindowTest, StepPreviousIntoAnUnreadFolderLandsOnItsLastDocument) {
    // The catalogue root is expanded; the base node and its folders are not read yet.
    TTreeNode* baseNode = main->GetCatalogue().TreeBase.GetFirstNode()->GetFirstChild();
    ASSERT_NE(baseNode, nullptr);
    main->GetCatalogue().Bases().ExpandNode(baseNode);
    // Titles are compared as stored, here 255 'T' characters, taken from a 300-character string.
    TTreeNode* last = find(std::string(300, 'T').substr(0, 255));
    ASSERT_NE(last, nullptr);
    main->TreeBase()->Select(last);
    // Previous from this node lands on document 103, "Третий". On the way it reads and expands the
    // unread folders above it.
    main->Run(Command::PreviousDocument);
    TTreeNode* target = main->TreeBase()->Selected();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Text(), cp1251::fromUtf8("Третий"));
    EXPECT_TRUE(target->Parent()->Expanded());
    EXPECT_TRUE(target->Parent()->Parent()->Expanded());
    EXPECT_EQ(main->ActiveView()->Tag(), 103);
    // From the first child of a folder, Previous lands on the folder itself.
    TTreeNode* first = find("Первый {документ}");
    main->TreeBase()->Select(first);
    main->Run(Command::PreviousDocument);
    // Previous from a folder's first child lands on the folder itself.
    EXPECT_EQ(main->TreeBase()->Selected(), first->Parent());
}

TEST_F(MainWindowTest, SynchronizeSelectsTheDocumentsNode) {
    main->NavigateActive("103");
    // Synchronize selects the tree node of the view's document 103 and expands its parent.
    main->Run(Command::Synchronize);
    TTreeNode* selected = main->TreeBase()->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text(), cp1251::fromUtf8("Третий"));
    EXPECT_TRUE(selected->Parent()->Expanded());
}

TEST_F(MainWindowTest, TheEleventhWindowIsListedUnderOtherWindows) {
    for (int i = 0; i < 11; ++i)
        main->NavigateActive(i % 2 ? "101" : "102"), main->NewWindow();
    EXPECT_EQ(main->WindowList().Count(), 12);
    QAction* others = main->Action(QStringLiteral("NWin9"));
    // NWin0 to NWin8 list the first nine windows, so NWin0 shows the first window's title. NWin9
    // is checked because the active window, the twelfth, is not among those nine.
    EXPECT_TRUE(others->isVisible());
    EXPECT_TRUE(others->isChecked());
    EXPECT_FALSE(main->Action(QStringLiteral("NWin8"))->isChecked());
    EXPECT_EQ(main->Action(QStringLiteral("NWin0"))->text(), QStringLiteral("Второй"));
    int listed = 0;
    // The dialog opened by NWin9 is read for the number of windows it lists, then rejected.
    prompts.exec = [&](QDialog& dialog) {
        listed = static_cast<TFrmWinNames&>(dialog).ListBox()->count();
        return int(QDialog::Rejected);
    };
    others->trigger();
    EXPECT_EQ(listed, 12);
    main->Action(QStringLiteral("NWin2"))->trigger();
    // NWin2 makes Views()[2] active, and its item becomes the checked one.
    EXPECT_EQ(main->ActiveView(), main->Views()[2]);
    EXPECT_TRUE(main->Action(QStringLiteral("NWin2"))->isChecked());
}

TEST_F(MainWindowTest, CopyPutsRtfThatOurReaderReadsBackAndPlainText) {
    main->NewWindow();
    main->ActiveView()->Navigate("101", true);
    main->Run(Command::SelectAll);
    main->Run(Command::Copy);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    TSectionList back;
    // The RTF is read back with the program's own reader to check that the text survives the round
    // trip; the plain-text copy ends in CR LF.
    RtfParseBytes(back, rtf.constData(), static_cast<size_t>(rtf.size()));
    EXPECT_EQ(DocumentText(back), "Body one\n");
    EXPECT_EQ(data->text(), QStringLiteral("Body one\r\n"));
}

TEST_F(MainWindowTest, LocalSearchFindsAgainAndReportsMissesSafely) {
    main->NewWindow();
    main->ActiveView()->Navigate("101", true);
    QString query = QStringLiteral("body");
    // `query` is captured by reference, so changing it below changes what the next dialog answers.
    prompts.exec = [&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText(query);
        return int(QDialog::Accepted);
    };
    main->Run(Command::FindLocal);
    // "body" matches the four characters of "Body", which become the selection.
    EXPECT_EQ(main->ActiveView()->DocViewer().GetSelLength(), 4);
    EXPECT_TRUE(prompts.informed.empty());
    // FindNext starts from the caret, past the only match, so the miss is reported through Inform.
    main->Run(Command::FindNext); // again from the caret: no second hit
    ASSERT_EQ(prompts.informed.size(), 1u);
    // A query made of format specifiers must appear as it was typed in the miss message.
    query = QStringLiteral("%s%n%d");
    main->Run(Command::FindLocal);
    ASSERT_EQ(prompts.informed.size(), 2u);
    EXPECT_TRUE(prompts.informed[1].contains(QStringLiteral("%s%n%d"))) << "no format expansion";
}

} // namespace
