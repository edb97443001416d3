// The main window's command table in the running window: one action per
// command under both of its component names, the reasons of disabled
// commands, the shortcuts and the tool bar's theme icons.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/UserBase.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "view/FrmView.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <map>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Rejects every dialog, declines confirmations, records messages and informs, and answers
// ChooseFolder with `folder`.
struct QuietPrompts : IShellPrompts {
    std::vector<std::string> messages;
    std::vector<QString> informed;
    QString folder; // the answer of ChooseFolder
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    bool Confirm(const QString&) override { return false; }
    void Inform(const QString& text) override { informed.push_back(text); }
    int Exec(QDialog&) override { return QDialog::Rejected; }
    QString ChooseFolder(const QString&) override { return folder; }
};

class MainWindowCommandsTest : public MainWindowFixture<QuietPrompts> {
protected:
    // The language file holds the reasons and the %d count texts, plus a caption for NCopy and a
    // hint for BtnCopy, both of which land on the same single action.
    void WriteProgramFiles() override {
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nwhyNoWindow=Нет окна документа\n"
                               "whyNoSelection=Ничего не выделено\n"
                               "usrImported=Импортировано: %d\nusrExported=Экспортировано: %d\n"
                               "[FrmMain]\nNCopy.Caption=Копия в буфер\nBtnCopy.Hint=Копия\n");
    }
    // Looks the menu up by object name among the menu bar's children and returns null when none
    // matches.
    QMenu* menu(const char* name) {
        return main->menuBar()->findChild<QMenu*>(QLatin1String(name));
    }
    // Moves the pointer over `action` in the open `menu` and lets queued work run.
    QString statusOver(QMenu* owner, QAction* action) {
        // The menu must be open so that actionGeometry gives a real rectangle for the hover.
        owner->popup(QPoint(0, 0));
        const QPoint at = owner->actionGeometry(action).center();
        // A mouse move to the centre of the action, carrying the matching global position, is sent
        // straight to the menu.
        QMouseEvent move(QEvent::MouseMove, at, owner->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(owner, &move);
        // This runs the queued hover handling that puts the status text in place before it is
        // read.
        QApplication::processEvents();
        const QString shown = main->statusBar()->currentMessage();
        owner->hide();
        return shown;
    }
};

// Looking the action up by Command, by the menu name NCopy and by the button name BtnCopy all give
// one pointer. Its text comes from the menu item's caption and its tooltip from the button's hint.
TEST_F(MainWindowCommandsTest, AMenuItemAndItsToolButtonAreOneLocalizedAction) {
    QAction* copy = main->Action(Command::Copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(main->Action(QStringLiteral("NCopy")), copy);
    EXPECT_EQ(main->Action(QStringLiteral("BtnCopy")), copy);
    EXPECT_TRUE(menu("NEditMenu")->actions().contains(copy));
    EXPECT_TRUE(main->findChild<QToolBar*>(QStringLiteral("Panel1"))->actions().contains(copy));
    EXPECT_EQ(copy->text(), QStringLiteral("Копия в буфер")) << "the menu item's caption";
    EXPECT_TRUE(copy->toolTip().startsWith(QStringLiteral("Копия"))) << "the button's hint";
    EXPECT_EQ(main->findChildren<QAction*>(QStringLiteral("BtnCopy")).size(), 0)
        << "no second action for the button";
}

// The '&' mnemonic markers are removed before comparing. These captions are not in this suite's
// language file.
TEST_F(MainWindowCommandsTest, TheFileMenuExportsAndImportsTheUsersDocuments) {
    const std::pair<Command, const char*> commands[] = {
        {Command::ExportDocuments, "Экспорт моих документов..."},
        {Command::ImportDocuments, "Импорт моих документов..."}};
    for (const auto& [command, caption] : commands) {
        QAction* action = main->Action(command);
        ASSERT_NE(action, nullptr) << caption;
        EXPECT_TRUE(menu("NFile")->actions().contains(action)) << caption;
        EXPECT_EQ(action->text().remove(QLatin1Char('&')), QString::fromUtf8(caption));
        EXPECT_TRUE(action->isEnabled()) << caption;
    }
}

// The manifest lists one document, id 7, stored in a.rtf. Import reports "Импортировано: 1"
// through usrImported, and both the user root and the tree model gain one row. Export then writes
// manifest.json and Doc.rtf into the "to" folder, the file named after the document's text "Doc".
TEST_F(MainWindowCommandsTest, ImportAndExportWorkOnTheChosenFolderAndShowInTheTree) {
    const std::string in = root + "from";
    std::filesystem::create_directories(in);
    const std::string body = "{\\rtf1 text}";
    WriteFileAtomic(in + "/a.rtf", body.data(), body.size());
    const std::string manifest =
        R"({"format": "kvelo-user-documents", "version": 1, "documents": [)"
        R"({"kind": "document", "text": "Doc", "id": 7, "file": "a.rtf"}]})";
    WriteFileAtomic(in + "/manifest.json", manifest.data(), manifest.size());

    prompts.folder = QString::fromStdString(in);
    main->Run(Command::ImportDocuments);
    // The size is asserted before back() is read, so an empty list cannot be read past its end.
    ASSERT_EQ(prompts.informed.size(), 1u);
    EXPECT_EQ(prompts.informed.back(), QStringLiteral("Импортировано: 1"));
    const TTreeNode* userRoot = main->GetCatalogue().UserBase()->RootNode();
    ASSERT_EQ(userRoot->Count(), 1);
    // The tree's model is cast to TreeModel so that IndexOf can locate the user root's row.
    const auto* model = static_cast<TreeModel*>(main->TreeBase()->model());
    EXPECT_EQ(model->rowCount(model->IndexOf(userRoot)), 1) << "the tree shows the import";

    prompts.folder = QString::fromStdString(root + "to");
    main->Run(Command::ExportDocuments);
    ASSERT_EQ(prompts.informed.size(), 2u);
    EXPECT_TRUE(prompts.informed.back().startsWith(QStringLiteral("Экспортировано: 1")));
    EXPECT_TRUE(std::filesystem::exists(root + "to/manifest.json"));
    EXPECT_TRUE(std::filesystem::exists(root + "to/Doc.rtf"));
}

// With no window, Close and Copy carry whyNoWindow. On base file 101 with nothing selected, Copy's
// reason becomes whyNoSelection. The tooltip is built from the hint, the shortcut, " — " and the
// reason, for example "Копия (Ctrl+C) — Ничего не выделено".
TEST_F(MainWindowCommandsTest, DisabledCommandsSayWhyInTheStatusBarAndTheToolTip) {
    QAction* close = main->Action(Command::Close);
    ASSERT_FALSE(close->isEnabled());
    EXPECT_EQ(statusOver(menu("NFile"), close), QStringLiteral("Нет окна документа"));
    QAction* copy = main->Action(Command::Copy);
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Копия (Ctrl+C) — Нет окна документа"));

    main->NavigateActive("101");
    ASSERT_FALSE(copy->isEnabled());
    EXPECT_EQ(statusOver(menu("NEditMenu"), copy), QStringLiteral("Ничего не выделено"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Копия (Ctrl+C) — Ничего не выделено"));
    main->Run(Command::SelectAll);
    // Once enabled, the tooltip drops the reason and hovering shows the hint "Копия" in the status
    // bar.
    ASSERT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Копия (Ctrl+C)")) << "no reason once enabled";
    EXPECT_EQ(statusOver(menu("NEditMenu"), copy), QStringLiteral("Копия"));

    main->Localize(); // a new language keeps the hint without the old reason
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Копия (Ctrl+C)"));
}

TEST_F(MainWindowCommandsTest, CtrlCAndCtrlInsBothCopyTheSelection) {
    // The window is shown and made active first, since the key sequences are expected to reach its
    // shortcuts only through an active window.
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->NavigateActive("101");
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}) {
        // The clipboard is cleared and the text selected again on each pass, so the second key
        // cannot pass on the first key's copy.
        QGuiApplication::clipboard()->clear();
        main->Run(Command::SelectAll);
        QTest::keySequence(main.get(), keys);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr) << keys.toString().toStdString();
        // The plain text ends in CR LF.
        EXPECT_EQ(data->text(), QStringLiteral("Body one\r\n")) << keys.toString().toStdString();
    }
}

// A key that two commands share runs neither on its first press.
TEST_F(MainWindowCommandsTest, NoTwoCommandsShareAKey) {
    // Keys are compared by their text form. A failed emplace leaves `at` on the earlier owner,
    // which the failure message names next to the new one.
    std::map<QString, QString> owners;
    auto claim = [&](const QKeySequence& keys, const QString& owner) {
        const auto [at, added] = owners.emplace(keys.toString(), owner);
        EXPECT_TRUE(added) << keys.toString().toStdString() << ": " << owner.toStdString()
                           << " and " << at->second.toStdString();
    };
    // Every shortcut of every action is claimed, not only the first one.
    for (QAction* action : main->findChildren<QAction*>())
        for (const QKeySequence& keys : action->shortcuts())
            claim(keys, action->objectName());
    // Standalone QShortcut objects are claimed too, named by their parent's object name.
    for (QShortcut* shortcut : main->findChildren<QShortcut*>())
        claim(shortcut->key(), QStringLiteral("a shortcut of ") + shortcut->parent()->objectName());
}

// The tool bar is out of the keyboard's reach, and the bookmark menu shares its
// letter with the bookmark tab: these commands need keys of their own.
TEST_F(MainWindowCommandsTest, DocumentEditingCommandsHaveKeys) {
    // Each of these commands must have at least one shortcut.
    for (Command command :
         {Command::Save, Command::Link, Command::DocumentBookmarks, Command::NewBookmark})
        EXPECT_FALSE(main->Action(command)->shortcuts().isEmpty())
            << main->Action(command)->objectName().toStdString();
}

TEST_F(MainWindowCommandsTest, EveryToolButtonHasAnIconOfTheFallbackTheme) {
    // The test is skipped when the Breeze theme is not installed.
    if (!QDir(QStringLiteral("/usr/share/icons/breeze")).exists())
        GTEST_SKIP() << "the Breeze icon theme is not installed";
    const QString desktopTheme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("hicolor")); // a desktop theme without these icons
    // The fixture's window is replaced, so the actions are built while hicolor is the theme and
    // must fall back to the other theme's icons.
    main = std::make_unique<TFrmMain>(prompts);
    for (QAction* action : main->findChild<QToolBar*>(QStringLiteral("Panel1"))->actions()) {
        if (action->isSeparator()) continue;
        const QIcon icon = action->icon();
        EXPECT_FALSE(icon.isNull()) << action->objectName().toStdString();
        // An icon can be non-null yet have no image at this size, so the pixmap is checked too.
        EXPECT_FALSE(icon.pixmap(QSize(44, 44)).isNull()) << action->objectName().toStdString();
    }
    // The earlier checks are EXPECTs, so a failed one does not stop this line from restoring the
    // desktop theme.
    QIcon::setThemeName(desktopTheme);
}

} // namespace
