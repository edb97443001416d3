// What a first-time user meets in the main window: the keyboard in the
// trees, the first start's one window, the tree pane's width, the find
// dialog, cascaded windows, page set-up for a PDF printer, document
// properties, Qt's standard texts in the interface language, and every
// dialog fitting a small screen.
#include "MainWindowFixture.h"
#include "app/Dialogs.h"
#include "app/DocProperties.h"
#include "app/MainWindow.h"
#include "app/PageSetup.h"
#include "app/ShellPrompts.h"
#include "app/Startup.h"
#include "bases/Catalogue.h"
#include "gui/InterfaceLanguage.h"
#include "gui/TreeView.h"
#include "rtfengine/viewer/RtfPrint.h"
#include "search/BookmarkPrompts.h"
#include "search/EditFolder.h"
#include "search/FormEditBookMark.h"
#include "search/FormFind.h"
#include "search/FormSelect.h"
#include "search/FormURL.h"
#include "search/FormUserBookMark.h"
#include "search/UserEdit.h"
#include "view/FrmView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>

#include <map>
#include <vector>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Prompts that send every dialog to the replaceable `exec` callback, which rejects it by default;
// folder edits and confirmations are always declined and messages are dropped, so a test scripts
// only the dialogs it checks.
struct ScriptedPrompts : IShellPrompts {
    // A test assigns its own lambda to inspect or fill the dialog handed to Exec, and the int it
    // returns becomes the dialog's result.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view, MessageIcon) override {}
    bool Confirm(const QString&) override { return false; }
    void Inform(const QString&) override {}
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

// Runs the real main window on ScriptedPrompts, with helpers that find catalogue nodes by title
// and reach the MDI area.
class MainWindowUsabilityTest : public MainWindowFixture<ScriptedPrompts> {
protected:
    // Only kvel.ini is written, naming the Russian language file, so the window starts in that
    // language.
    void WriteProgramFiles() override { writeUtf8("kvel.ini", "[SETUP]\nLANGUAGE=kvelo.rus\n"); }
    // Returns the first catalogue node whose text equals `utf8`, or nullptr when none does. Node
    // texts are held in CP1251, so the title is converted before comparing.
    TTreeNode* folder(const std::string& utf8) {
        const std::string text = cp1251::fromUtf8(utf8);
        // Each node is expanded as the walk reaches it, so GetNext can then step into its
        // children, and nested folders are found as well as top-level ones.
        for (TTreeNode* n = main->GetCatalogue().TreeBase.GetFirstNode(); n; n = n->GetNext()) {
            main->GetCatalogue().Bases().ExpandNode(n);
            if (n->Text() == text) return n;
        }
        return nullptr;
    }
    // Found by object name, so this is null if the window holds no area named "MdiArea".
    QMdiArea* mdiArea() { return main->findChild<QMdiArea*>(QStringLiteral("MdiArea")); }
};

TEST_F(MainWindowUsabilityTest, KeysExpandAndCollapseTheSelectedNode) {
    TTreeNode* codes = folder("Кодексы");
    ASSERT_NE(codes, nullptr);
    TTreeView* tree = main->TreeBase();
    tree->Select(codes);
    // Each pair is a key and whether the node must be open after it: Right, plus and asterisk open
    // it, Left and minus close it.
    const std::pair<Qt::Key, bool> steps[] = {{Qt::Key_Right, true},    {Qt::Key_Left, false},
                                              {Qt::Key_Plus, true},     {Qt::Key_Minus, false},
                                              {Qt::Key_Asterisk, true}, {Qt::Key_Left, false}};
    for (const auto& [key, expanded] : steps) {
        QTest::keyClick(tree, key);
        EXPECT_EQ(codes->Expanded(), expanded) << "after key " << key;
    }
    // The first Right opens the closed node and the second, on the now open node, moves the
    // selection to its first child.
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(tree->Selected(), codes->GetFirstChild()) << "Right on an open node goes down";
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_EQ(tree->Selected(), codes) << "Left on a closed node goes up";
}

// Starting in the document viewer, Tab must reach the tree within 12 presses; the loop stops at
// the first press that lands there.
TEST_F(MainWindowUsabilityTest, TabReachesTheCatalogueTree) {
    main->show();
    // Key clicks go to QApplication::focusWidget, which is null unless a window is active.
    QApplication::setActiveWindow(main.get());
    OpenStartWindow(*main);
    main->ActiveView()->FocusViewer();
    bool reached = false;
    for (int i = 0; i < 12 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == main->TreeBase();
    }
    EXPECT_TRUE(reached);
}

// After OpenStartWindow exactly one view exists, it is titled like the first catalogue node, and
// the keyboard focus is in the tree.
TEST_F(MainWindowUsabilityTest, FirstStartOpensOnlyTheCatalogueWindow) {
    OpenStartWindow(*main);
    ASSERT_EQ(main->Views().size(), 1u);
    EXPECT_EQ(main->ActiveView()->Title(), main->GetCatalogue().TreeBase.GetFirstNode()->Text());
    EXPECT_EQ(main->focusWidget(), main->TreeBase());
}

TEST_F(MainWindowUsabilityTest, TreePaneFitsItsContentAndKeepsTheUsersWidth) {
    main->resize(1200, 700);
    main->show();
    main->TreeBase()->Select(folder("Налоги"));
    auto* splitter = main->findChild<QSplitter*>(QStringLiteral("Splitter"));
    // Fitting to the selected folder's long title must widen the pane past 209 pixels yet keep it
    // within two fifths of the window, 1200 * 2 / 5 = 480.
    main->FitTreePane();
    const int fitted = splitter->sizes().value(0);
    EXPECT_GT(fitted, 209) << "the 255-character title and the four tabs need more";
    EXPECT_LE(fitted, 1200 * 2 / 5);
    // Emitting splitterMoved by hand acts as the user's drag, so the window records 300 as the
    // user's width.
    splitter->setSizes({300, 900});
    emit splitter->splitterMoved(300, 1);
    // The window is destroyed and rebuilt on the same prompts; FitTreePane must then restore the
    // recorded 300 instead of fitting the content again.
    main.reset();
    main = std::make_unique<TFrmMain>(prompts);
    main->resize(1200, 700);
    main->show();
    main->FitTreePane();
    EXPECT_EQ(main->findChild<QSplitter*>(QStringLiteral("Splitter"))->sizes().value(0), 300);
}

TEST_F(MainWindowUsabilityTest, FindDialogSelectsTheLastTextSoTypingReplacesIt) {
    main->NavigateActive("101");
    QString typedOver;
    // The first Exec sees an empty edit and enters "body"; the second sees "body" and types "one",
    // which yields exactly "one" only if the dialog opened with the old text selected.
    prompts.exec = [&](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        if (edit->text().isEmpty()) {
            edit->setText(QStringLiteral("body"));
        } else {
            QTest::keyClicks(edit, QStringLiteral("one"));
            typedOver = edit->text();
        }
        return int(QDialog::Accepted);
    };
    main->Action(QStringLiteral("NFind"))->trigger();
    main->Action(QStringLiteral("NFind"))->trigger();
    EXPECT_EQ(typedOver, QStringLiteral("one"));
}

TEST_F(MainWindowUsabilityTest, CascadedWindowsKeepAReadableSize) {
    main->resize(1200, 800);
    main->show();
    // Three new windows, one per document, so Cascade has several subwindows to arrange.
    for (const char* id : {"101", "102", "103"}) {
        main->NewWindow();
        main->NavigateActive(id);
    }
    main->Action(QStringLiteral("NCascade"))->trigger();
    const QSize area = mdiArea()->viewport()->size();
    // Each subwindow must be at least two thirds of the viewport in both directions, e.g. 600 of a
    // 900-pixel width, and lie wholly inside it.
    for (QMdiSubWindow* sub : mdiArea()->subWindowList()) {
        EXPECT_GE(sub->width(), area.width() * 2 / 3);
        EXPECT_GE(sub->height(), area.height() * 2 / 3);
        EXPECT_TRUE(QRect(QPoint(), area).contains(sub->geometry())) << "inside the area";
    }
}

TEST_F(MainWindowUsabilityTest, PageSetupOfAPdfPrinterIsOurOwnDialog) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    // The printer in use is kept and put back right after the action, before any assertion below
    // can end the test early.
    QPrinter* previous = SwapCurrentPrinter(&pdf);
    bool ours = false;
    // Only TFrmPageSetup is filled in and accepted; any other dialog is rejected and leaves `ours`
    // false.
    prompts.exec = [&](QDialog& dialog) {
        auto* setup = qobject_cast<TFrmPageSetup*>(&dialog);
        ours = setup != nullptr;
        if (!setup) return int(QDialog::Rejected);
        setup->ComboSize()->setCurrentIndex(setup->ComboSize()->findData(int(QPageSize::A5)));
        setup->Landscape()->setChecked(true);
        // Side 0 to 3 get 10, 15, 20 and 25 mm, which the check below reads as QMarginsF left,
        // top, right, bottom.
        for (int side = 0; side < 4; ++side)
            setup->Margin(side)->setValue(10 + side * 5);
        return int(QDialog::Accepted);
    };
    main->Action(QStringLiteral("NPrinterSetup"))->trigger();
    SwapCurrentPrinter(previous);
    ASSERT_TRUE(ours);
    const QPageLayout page = pdf.pageLayout();
    EXPECT_EQ(page.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(page.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(page.margins(QPageLayout::Millimeter), QMarginsF(10, 15, 20, 25));
}

TEST_F(MainWindowUsabilityTest, PropertiesOfADocument) {
    TTreeNode* doc = folder("Третий");
    ASSERT_NE(doc, nullptr);
    main->TreeBase()->Select(doc);
    // The enabled state of NProperty follows the selection only after UpdateCommands.
    main->UpdateCommands();
    ASSERT_TRUE(main->Action(QStringLiteral("NProperty"))->isEnabled());
    std::vector<QString> values;
    // Reads all seven value rows of the properties dialog and then rejects it; any other dialog
    // adds nothing.
    prompts.exec = [&](QDialog& dialog) {
        if (auto* properties = qobject_cast<TFrmDocProperties*>(&dialog))
            for (int row = 0; row < 7; ++row)
                values.push_back(properties->Value(row));
        return int(QDialog::Rejected);
    };
    main->Action(QStringLiteral("NProperty"))->trigger();
    ASSERT_EQ(values.size(), 7u);
    // Row 0 holds the title, row 2 a date, row 5 the base's name and row 6 the note, shown as a
    // dash when there is none.
    EXPECT_EQ(values[0], QStringLiteral("Третий"));
    EXPECT_EQ(values[2], QStringLiteral("05.06.2007"));
    EXPECT_EQ(values[5], QStringLiteral("Тестовая база"));
    EXPECT_EQ(values[6], QStringLiteral("—")) << "no note";
}

TEST_F(MainWindowUsabilityTest, StandardButtonsSpeakTheInterfaceLanguage) {
    // The [QtStrings] section translates only Qt's "&Yes", so "&No" must keep Qt's own text.
    writeUtf8("kvelo.uz", "[QtStrings]\nQPlatformTheme/&Yes=&Ha\n");
    AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", "kvelo.uz");
    CreateLangFiles();
    // The Qt texts take effect for message boxes created after this call.
    InstallQtTranslations();
    QMessageBox uzbek(QMessageBox::Question, QString(), QString(),
                      QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(uzbek.button(QMessageBox::Yes)->text(), QStringLiteral("&Ha"))
        << "Qt has no Uzbek catalogue: our language file carries the text";
    EXPECT_EQ(uzbek.button(QMessageBox::No)->text(), QStringLiteral("&No"))
        << "a text the file lacks stays Qt's own";
    AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", "kvelo.rus");
    CreateLangFiles();
    // The Russian check relies on Qt's own qtbase_ru.qm catalogue and is skipped when that file is
    // not in Qt's translations folder.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (scripts/setup installs them)";
    QMessageBox russian(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    EXPECT_EQ(russian.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
}

// Letters that pick one item each: Alt and a letter in the main window (menu
// titles and tabs), or a letter in an open menu. With two, the first press
// only moves between them.
std::vector<std::string> sharedLetters(const QString& where, const QStringList& captions) {
    std::vector<std::string> clashes;
    std::map<QString, QString> letters;
    for (const QString& caption : captions) {
        // QKeySequence::mnemonic gives the Alt sequence of the &-marked letter; a caption without
        // one gives an empty string and is skipped.
        const QString letter = QKeySequence::mnemonic(caption).toString();
        if (letter.isEmpty()) continue;
        // The map keeps the first caption for each letter, so a later caption with the same one is
        // reported beside it, e.g. "&File" and "&Find" both give Alt+F.
        const auto [at, added] = letters.emplace(letter, caption);
        if (!added)
            clashes.push_back(
                (where + QStringLiteral(": ") + at->second + QStringLiteral(" and ") + caption)
                    .toStdString());
    }
    return clashes;
}

QStringList visibleCaptions(const QMenu& menu) {
    QStringList captions;
    // Hidden actions cannot be picked, so only visible ones are checked for clashes.
    for (QAction* action : menu.actions())
        if (action->isVisible()) captions << action->text();
    return captions;
}

// The buttons and the labels that lead to a field.
QStringList dialogCaptions(const QWidget& dialog) {
    // Every button in the dialog and its children counts; labels count only with a buddy, since
    // only those lead to a field.
    QStringList captions;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        captions << button->text();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy()) captions << label->text();
    return captions;
}

// For each shipped language, the menu titles with the tabs, every menu including the popup menu,
// and five dialogs must each use no access letter twice.
TEST_F(MainWindowUsabilityTest, NoTwoItemsShareALetterInAnyShippedLanguage) {
    // Prompts that decline everything, needed only to construct the bookmark dialogs.
    struct NoPrompts : IBookmarkPrompts {
        bool EditFolderDialog(FolderDialogState&) override { return false; }
        bool Confirm(const QString&) override { return false; }
        void Inform(std::string_view) override {}
    } noPrompts;
    main->NavigateActive("104");
    TFrmView& view = *main->ActiveView();
    for (const char* language : {"kvelo.rus", "kvelo.eng", "kvelo.uz"}) {
        const QString copy = QString::fromStdString(root) + QLatin1String(language);
        // QFile::copy does not overwrite, so the copy from an earlier language or run is removed
        // first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QLatin1String(KVELO_LANG_DIR "/") + QLatin1String(language), copy));
        AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", language);
        CreateLangFiles();
        // Localize re-reads the captions, so the menus and tabs below are in this language.
        main->Localize();
        QStringList windowLevel;
        for (QAction* title : main->menuBar()->actions())
            windowLevel << title->text();
        for (int i = 0; i < main->PageControl()->count(); ++i)
            windowLevel << main->PageControl()->tabText(i);
        std::vector<std::string> clashes = sharedLetters(QStringLiteral("window"), windowLevel);
        // findChildren reaches submenus as well as the menus under the titles.
        QList<QMenu*> menus = main->menuBar()->findChildren<QMenu*>();
        menus << main->PopupMenu();
        for (QMenu* menu : menus)
            for (const std::string& clash :
                 sharedLetters(menu->objectName(), visibleCaptions(*menu)))
                clashes.push_back(clash);
        // The dialogs are made anew, so each is localized in this language.
        TFormUserBookMark bookmark(main->GetCatalogue().TreeBook, main->ImageList1(), 104,
                                   QStringLiteral("x"), noPrompts, {});
        TFormEditBookMark inDocument(view.DocViewer(), true, [] {}, noPrompts);
        TFormURL link(view, main->GetCatalogue().Bases(), main->ImageList1());
        TFrmEditFolder folder;
        TFrmUserEdit document;
        for (const QWidget* dialog : std::initializer_list<const QWidget*>{
                 &bookmark, &inDocument, &link, &folder, &document})
            for (const std::string& clash :
                 sharedLetters(QLatin1String(dialog->metaObject()->className()), dialogCaptions(*dialog)))
                clashes.push_back(clash);
        // An empty list passes; otherwise each clash is printed with the language it came from.
        EXPECT_EQ(clashes, std::vector<std::string>()) << language;
    }
}

// At 2x a 1400x950 screen holds 700x475 logical pixels; with a title bar and
// frame, a dialog's content may take 690x440. That also fits 1366x768 at 1x.
TEST_F(MainWindowUsabilityTest, EveryDialogFitsASmallScreenAtDoubleScale) {
    const QSize fits(690, 440);
    // Compares 690x440 with what the dialog needs at least, its layout's total minimum or else its
    // minimum size hint, and with the size it opens at.
    auto check = [&](QWidget& dialog, const char* name) {
        // Polishing applies the style and fonts first, so the sizes read below are those the
        // dialog shows with.
        dialog.ensurePolished();
        const QSize needs =
            dialog.layout() ? dialog.layout()->totalMinimumSize() : dialog.minimumSizeHint();
        // An unshown dialog that was never resized opens at its size hint.
        const QSize opens =
            dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
        // A window never opens below its minimum, so the opening size is grown to `needs` wherever
        // it falls short.
        const QSize shown = opens.expandedTo(needs);
        EXPECT_LE(needs.width(), fits.width()) << name;
        EXPECT_LE(needs.height(), fits.height()) << name;
        EXPECT_LE(shown.width(), fits.width()) << name << " opens wider than the screen";
        EXPECT_LE(shown.height(), fits.height()) << name << " opens taller than the screen";
    };
    TFormFind& find = *main->findChild<TFormFind*>();
    // adjustSize resizes the find dialog, so `check` takes its actual size rather than its size
    // hint.
    find.adjustSize();
    check(find, "FormFind");
    TFormSelect select;
    check(select, "FormSelect");
    TFrmSetup setup;
    check(setup, "FrmSetup");
    TFrmCount count(main->GetCatalogue());
    check(count, "FrmCount");
    TFrmDateRenew dates(main->GetCatalogue());
    check(dates, "FrmDateRenew");
    TFormInfo info;
    check(info, "FormInfo");
    // A 200-character window name checks that a long entry does not widen the dialog past the
    // screen.
    TFrmWinNames names({std::string(200, 'x')});
    check(names, "FrmWinNames");
    QPrinter printer;
    TFrmPageSetup page(printer);
    check(page, "FrmPageSetup");
    TFrmDocProperties properties(ReadDocumentFacts(main->GetCatalogue().Bases(), 104));
    check(properties, "FrmDocProperties");
    struct NoPrompts : IBookmarkPrompts {
        bool EditFolderDialog(FolderDialogState&) override { return false; }
        bool Confirm(const QString&) override { return false; }
        void Inform(std::string_view) override {}
    } noPrompts;
    TFormUserBookMark bookmark(main->GetCatalogue().TreeBook, main->ImageList1(), 104,
                               QString(300, QLatin1Char('x')), noPrompts, {});
    check(bookmark, "FormUserBookMark");
    // The bookmark-in-document dialog and the link dialog are built on the active view's document,
    // so one is opened first.
    main->NavigateActive("104");
    TFormEditBookMark inDocument(
        main->ActiveView()->DocViewer(), false, [] {}, noPrompts);
    check(inDocument, "FormEditBookMark");
    TFormURL link(*main->ActiveView(), main->GetCatalogue().Bases(), main->ImageList1());
    check(link, "FormURL");
    TFrmEditFolder folder;
    check(folder, "FrmEditFolder");
    TFrmUserEdit document;
    check(document, "FrmUserEdit");
}

} // namespace
