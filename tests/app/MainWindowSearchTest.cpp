// The main window's search and dictionary wiring: the global search
// adds a result folder shown on the search tab, the popup deletes from it
// (NDelDoc), and typing in EditTerm walks the dictionary tree.
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "bases/Catalogue.h"
#include "gui/TreeView.h"
#include "settings/Settings.h"
#include "MainWindowFixture.h"
#include "view/FrmView.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;
using nlohmann::json;

namespace {

// Records messages and questions, says yes to every Confirm, and lets a test script each dialog
// through `exec`.
struct ScriptedPrompts : IShellPrompts {
    std::vector<std::string> messages;
    std::vector<QString> asked;
    // By default a dialog is rejected, so a command that asks something unscripted is cancelled.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    // The question text is kept so a test can check which question was asked; the delete test
    // expects the key "delDoc".
    bool Confirm(const QString& text) override {
        asked.push_back(text);
        return true;
    }
    void Inform(const QString&) override {}
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

class MainWindowSearchTest : public MainWindowFixture<ScriptedPrompts> {
protected:
    // FindNo numbers the result folders. The dictionary holds folder А with documents 901 and 902,
    // and folder Б with 903, so typed letters can walk from a folder down to a title.
    void WriteProgramFiles() override {
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nFindNo=Поиск № %d\n");
        pack("Словарь.trm", {{"name", "Словарь"},
                             {"tree",
                              {{{"folder", "А"}, {"children", {{{"doc", 901}}, {{"doc", 902}}}}},
                               {{"folder", "Б"}, {"children", {{{"doc", 903}}}}}}},
                             {"documents",
                              {{{"id", 901}, {"title", "Акт"}, {"text", "{\\rtf1 a}"}},
                               {{"id", 902}, {"title", "Аренда"}, {"text", "{\\rtf1 b}"}},
                               {{"id", 903}, {"title", "Банк"}, {"text", "{\\rtf1 c}"}}}}});
    }
    // The global search with the dialog's text field set and "Выполнить" pressed.
    void search(const QString& text) {
        // The combo named EditText gets the text, then the dialog is accepted, so Exec returns
        // Accepted to the search command.
        prompts.exec = [text](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("EditText"))->setEditText(text);
            dialog.accept();
            return dialog.result();
        };
        main->Run(Command::GlobalSearch);
    }
    // The first node of the results tree is the results root, and each search adds one folder
    // under it.
    TTreeNode* queryRoot() { return main->GetCatalogue().TreeQuery.GetFirstNode(); }
};

// "body" matches one demo document, so the new folder holds one hit. The window then switches to
// tab 2, makes the results tree active and selects the folder, and that enables delete and next.
TEST_F(MainWindowSearchTest, SearchAddsAFolderAndShowsTheSearchTab) {
    EXPECT_TRUE(main->Action(QStringLiteral("NQuery"))->isEnabled());
    search(QStringLiteral("body"));
    ASSERT_EQ(queryRoot()->Count(), 1);
    TTreeNode* folder = queryRoot()->Item(0);
    EXPECT_EQ(folder->Count(), 1);
    EXPECT_EQ(main->PageControl()->currentIndex(), 2);
    EXPECT_EQ(main->ActiveTree(), main->TreeQuery());
    EXPECT_EQ(main->TreeQuery()->Selected(), folder);
    EXPECT_TRUE(main->Action(QStringLiteral("BtnDelQ"))->isEnabled());
    EXPECT_TRUE(main->Action(QStringLiteral("BtnNextQ"))->isEnabled());
}

TEST_F(MainWindowSearchTest, PopupDeletesTheSelectedResultNode) {
    search(QStringLiteral("body"));
    TTreeNode* folder = queryRoot()->Item(0);
    // UpdateCommands runs after the selection changes so that DeleteNode's enabled state follows
    // the selected hit.
    main->TreeQuery()->Select(folder->Item(0));
    main->UpdateCommands();
    QAction* remove = main->Action(Command::DeleteNode);
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    ASSERT_FALSE(prompts.asked.empty());
    // Confirm answers yes, so the hit is removed and the folder is left empty.
    EXPECT_EQ(prompts.asked.back(), QStringLiteral("delDoc"));
    EXPECT_EQ(folder->Count(), 0);
}

// After clearing, the next folder is still numbered 2, not 1, so clearing does not restart the
// count.
TEST_F(MainWindowSearchTest, ClearingKeepsTheNumbering) {
    search(QStringLiteral("body"));
    EXPECT_EQ(queryRoot()->Item(0)->Text(), cp1251::fromUtf8("Поиск № 1"));
    main->Run(Command::ClearResults);
    EXPECT_FALSE(queryRoot()->HasChildren());
    search(QStringLiteral("body"));
    ASSERT_EQ(queryRoot()->Count(), 1);
    EXPECT_EQ(queryRoot()->Item(0)->Text(), cp1251::fromUtf8("Поиск № 2"));
}

TEST_F(MainWindowSearchTest, TypingInEditTermWalksTheDictionary) {
    // Tab 3 holds the dictionary. Node texts are stored in cp1251, so the expected titles are
    // converted before comparing.
    ASSERT_TRUE(main->PageControl()->isTabVisible(3));
    auto* edit = main->findChild<QLineEdit*>(QStringLiteral("EditTerm"));
    ASSERT_NE(edit, nullptr);
    // Typing "а" selects and expands folder А; adding "р" narrows to its document "Аренда".
    edit->setText(QStringLiteral("а"));
    TTreeNode* selected = main->TreeTerm()->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text(), cp1251::fromUtf8("А"));
    EXPECT_TRUE(selected->Expanded());
    edit->setText(QStringLiteral("ар"));
    EXPECT_EQ(main->TreeTerm()->Selected()->Text(), cp1251::fromUtf8("Аренда"));
}

TEST_F(MainWindowSearchTest, AfterTheResultsQuestionTheKeyboardIsInTheSearchTab) {
    main->TreeBase()->setFocus();
    search(QStringLiteral("body"));
    // Focus moves to the results tree even though the base tree had it before the search.
    EXPECT_EQ(main->focusWidget(), main->TreeQuery()) << "so Ctrl+G and the arrows work at once";
}

TEST_F(MainWindowSearchTest, EnterInEditTermOpensTheFoundTerm) {
    auto* edit = main->findChild<QLineEdit*>(QStringLiteral("EditTerm"));
    // The text is set one letter at a time, as in the walk above, before Enter opens Аренда,
    // document 902.
    edit->setText(QStringLiteral("а"));
    edit->setText(QStringLiteral("ар"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_NE(main->ActiveView(), nullptr);
    EXPECT_EQ(main->ActiveView()->Tag(), 902);
}

TEST_F(MainWindowSearchTest, TheResultsRootFollowsALanguageSwitch) {
    // An English language file is written and chosen in the settings. CreateLangFiles then
    // relabels the results root and the catalogue root.
    writeUtf8("kvelo.eng", "[Strings]\nresFind=Search results\nkvlBase=KVELO bases\n");
    AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", "kvelo.eng");
    CreateLangFiles();
    EXPECT_EQ(queryRoot()->Text(), "Search results");
    EXPECT_EQ(main->GetCatalogue().Root()->Text(), "KVELO bases");
}

} // namespace
