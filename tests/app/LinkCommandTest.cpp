// The link command in the main window: when it is offered, and a link made
// through its dialog, saved with the document and counted in the statistics.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "gui/TreeView.h"
#include "search/FormURL.h"
#include "view/FrmView.h"
#include "view/MemoryBase.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <sys/stat.h>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;
using kvelo::testing::MemoryBase;

namespace {

// Runs each modal dialog through `answer`.
struct AnsweringPrompts : IShellPrompts {
    // Set by a test before it runs a command; when left empty, Exec hands back the dialog with
    // whatever result it already holds.
    std::function<void(QDialog&)> answer;
    std::vector<std::string> messages;
    // Every other question is declined or ignored, so only `answer` can change what a command does
    // with its dialog.
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    bool Confirm(const QString&) override { return false; }
    void Inform(const QString&) override {}
    // The dialog is never shown: the callback works its widgets directly, and the result it leaves
    // on the dialog is what the command receives.
    int Exec(QDialog& dialog) override {
        if (answer) answer(dialog);
        return dialog.result();
    }
};

// Id of the one document in the user base; the cases below reach it by the same number as the
// address "10000001".
constexpr int kOwn = 10000001;

class LinkCommandTest : public MainWindowFixture<AnsweringPrompts> {
protected:
    MemoryBase* user = nullptr;

    // The parent folder is made before its child because mkdir does not create parents; the empty
    // Hyper.ini lets the save test find LinkStatsFile open.
    void WriteProgramFiles() override {
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\n");
        ::mkdir((root + "home").c_str(), 0700);
        ::mkdir((root + "home/Kvelo").c_str(), 0700);
        writeUtf8("home/Kvelo/Hyper.ini", "");
    }
    // The base is filled before AddBase takes ownership; `user` keeps a raw pointer that stays
    // usable only while the catalogue holds the base.
    void SetUp() override {
        MainWindowFixture::SetUp();
        auto base = std::make_unique<MemoryBase>(main->GetCatalogue().Root());
        user = base.get();
        user->AddDocument(user->RootNode(), kOwn, "Мой документ", "{\\rtf1 Some text\\par}");
        main->GetCatalogue().Bases().AddBase(std::move(base));
    }
    void TearDown() override {
        // LinksAdded lives in the global settings, so it is zeroed here to keep one test's count
        // from reaching the next.
        AppSettings().LinksAdded = 0;
        MainWindowFixture::TearDown();
    }
    // UpdateCommands runs first because the action's enabled flag follows the window only after
    // it. The function returns nullptr while Link is enabled, otherwise the reason's key. That key
    // is kept in a static, so the pointer stays valid until the next call.
    const char* linkState() {
        main->UpdateCommands();
        QAction* link = main->Action(Command::Link);
        if (link->isEnabled()) return nullptr;
        static std::string reason;
        reason = link->property(TFrmMain::kDisabledReason).toString().toStdString();
        return reason.c_str();
    }
};

TEST_F(LinkCommandTest, OfferedForASelectionInADocumentOfAnEditableBase) {
    // Address of the catalogue root's folder listing: "P" followed by the root node's handle.
    const std::string rootListing = "P" + std::to_string(main->GetCatalogue().Root()->Handle());
    const struct {
        const char* address; // null: no document window
        bool select;
        const char* reason; // null: enabled
    } cases[] = {
        {nullptr, false, "whyNoWindow"},
        {rootListing.c_str(), true, "whyNotEditable"}, // a folder listing
        {"101", true, "whyNotEditable"},               // a base file
        {"10000001", false, "whyNoSelection"},
        {"10000001", true, nullptr},
    };
    // The cases share one window and run in order: the first needs no window yet, and each later
    // one builds on the state the one before left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "no window");
        if (c.address) main->NavigateActive(c.address);
        if (c.select) main->ActiveView()->DocViewer().SelectAll();
        const char* reason = linkState();
        if (c.reason)
            EXPECT_STREQ(reason, c.reason);
        else
            EXPECT_EQ(reason, nullptr);
    }
}

// Document 10000001 is in the user base, the editable base, and the dialog links the selection to
// node 103 of the demo base.
TEST_F(LinkCommandTest, ALinkMadeInTheDialogIsSavedWithTheDocumentAndCounted) {
    main->NavigateActive(std::to_string(kOwn));
    TFrmView* view = main->ActiveView();
    view->DocViewer().SelectAll();
    TTreeNode* target = main->GetCatalogue().Bases().LocateNode(103);
    // DialogNodeOf maps the catalogue node to its copy in the dialog's own tree, and the callback
    // then presses the button named ButtonOK.
    prompts.answer = [target](QDialog& dialog) {
        auto& url = dynamic_cast<TFormURL&>(dialog);
        url.TreeView()->Select(url.DialogNodeOf(target));
        url.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    };
    main->Run(Command::Link);
    EXPECT_EQ(view->DocViewer().GetSelLink(), "103");
    EXPECT_EQ(view->LastLinkTarget, 103);
    // Making the link modifies the document, which is what enables Save.
    EXPECT_TRUE(main->Action(Command::Save)->isEnabled());
    // A stale entry for this very document is planted, so the check below can tell whether saving
    // dropped it.
    view->BookmarkCache = {kOwn, {"stale"}};
    main->Run(Command::Save);
    // The body is converted from the editor's own format to RTF so that the HYPERLINK field can be
    // found as text.
    const std::string saved = kvelo::testing::SavedBodyAsRtf(user->bodies[kOwn]);
    EXPECT_NE(saved.find("HYPERLINK \"103\""), std::string::npos) << saved;
    EXPECT_EQ(view->BookmarkCache.docId, 0) << "the saved document's names are read again";
    // After the save the count is zero again, and the one link shows up in the file under today's
    // section and the view's title.
    EXPECT_EQ(AppSettings().LinksAdded, 0);
    ASSERT_NE(AppSettings().LinkStatsFile, nullptr);
    TIniFile stats(AppSettings().LinkStatsFile->FileName());
    EXPECT_EQ(stats.ReadInteger(AppSettings().TodayText, view->Title(), 0), 1);
}

} // namespace
