/*
 * Tests how TNForm localizes a Qt form from a language file. Each test writes its files into a
 * fresh temporary program folder, calls start() so CreateIniFiles reads them, then builds a form
 * and calls Localize. Keys of the form "Component.Property" in the section named after the
 * dialog's object name set window titles, button and label texts, tab texts and tooltips, menu
 * titles and action texts and tips. The last test checks the code page 1251 text helpers LoadStr
 * and ToCp1251.
 */
#include "gui/NForm.h"
#include "gui/QtText.h"
#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "settings/Settings.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvelo;

namespace {

class NFormTest : public ::testing::Test {
protected:
    std::string root;
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array; the
    // trailing slash lets file names be appended to root directly.
    void SetUp() override {
        char pattern[] = "/tmp/kvelo-nform-XXXXXX";
        root = std::string(::mkdtemp(pattern)) + "/";
    }
    // FreeIniFiles runs before the folder is deleted, releasing what CreateIniFiles loaded from
    // it.
    void TearDown() override {
        FreeIniFiles();
        std::system(("rm -rf '" + root + "'").c_str());
    }
    // The text is stored as code page 1251 bytes because that is how the language files are read;
    // test TextHelpersConvertCodePage1251 relies on this for its Cyrillic text.
    void writeLang(const std::string& name, const std::string& utf8) {
        const std::string bytes = cp1251::fromUtf8(utf8);
        WriteFileAtomic(root + name, bytes.data(), bytes.size());
    }
    // Must run after every writeLang of a test, because the settings and language files are read
    // here. The language files sit in programDir, which is the temporary root.
    void start() {
        SettingsPaths paths;
        paths.programDir = root;
        paths.dataHome = root + "home";
        paths.configHome = root + "config";
        paths.tempRoot = root;
        CreateIniFiles(paths);
    }
};

// A small form with the kinds of components the language file addresses.
struct Form {
    QDialog dialog;
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QLabel* label = new QLabel(QStringLiteral("Язык"), &dialog);
    QTabWidget* tabs = new QTabWidget(&dialog);
    QWidget* page = new QWidget;
    QMenu* menu = new QMenu(QStringLiteral("Файл"), &dialog);
    QAction* action = new QAction(QStringLiteral("Открыть"), &dialog);
    Form() {
        dialog.setObjectName(QStringLiteral("FrmSetup"));
        dialog.setWindowTitle(QStringLiteral("designed"));
        ok->setObjectName(QStringLiteral("Button1"));
        label->setObjectName(QStringLiteral("Label1"));
        page->setObjectName(QStringLiteral("TabBase"));
        tabs->addTab(page, QStringLiteral("Базы"));
        menu->setObjectName(QStringLiteral("NFile"));
        action->setObjectName(QStringLiteral("NOpen"));
    }
};

// Key names match regardless of case ("button1.caption" reaches Button1), and an unhandled
// property such as Font is skipped. A Hint holding "|" is split into two parts: "Open it|Opens the
// selected node" gives the tooltip "Open it" and the status tip "Opens the selected node". A
// page's Caption and Hint become the text and tooltip of its tab.
TEST_F(NFormTest, SetsCaptionsAndHintsOfEveryKindOfComponent) {
    writeLang("kvelo.rus",
              "[FrmSetup]\nCaption=Settings\nbutton1.caption=&Yes\nLabel1.Caption=Language\n"
              "TabBase.Caption=Bases\nTabBase.Hint=Catalogue\nNFile.Caption=&File\n"
              "NOpen.Caption=&Open\nNOpen.Hint=Open it|Opens the selected node\n"
              "Button1.Font=Arial\n");
    start();
    Form f;
    TNForm form(&f.dialog);
    form.Localize();
    EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(f.ok->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Language"));
    EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("Bases"));
    EXPECT_EQ(f.tabs->tabToolTip(0), QStringLiteral("Catalogue"));
    EXPECT_EQ(f.menu->title(), QStringLiteral("&File"));
    EXPECT_EQ(f.action->text(), QStringLiteral("&Open"));
    EXPECT_EQ(f.action->toolTip(), QStringLiteral("Open it"));
    EXPECT_EQ(f.action->statusTip(), QStringLiteral("Opens the selected node"));
}

// No language file is written, so no section exists and every designed text stays as it was.
TEST_F(NFormTest, MissingSectionKeepsDesignedTexts) {
    start();
    Form f;
    TNForm form(&f.dialog);
    form.Localize();
    EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("designed"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Язык"));
}

TEST_F(NFormTest, RelocalizesAfterTheLanguageChanges) {
    writeLang("kvelo.rus", "[FrmSetup]\nButton1.Caption=Да\n");
    writeLang("kvelo.eng", "[FrmSetup]\nButton1.Caption=Yes\n");
    writeLang("kvel.ini", "[SETUP]\nLANGUAGE=kvelo.rus\n");
    start();
    Form f;
    TNForm form(&f.dialog);
    form.Localize();
    EXPECT_EQ(f.ok->text(), QStringLiteral("Да"));
    // Switching LANGUAGE and calling CreateLangFiles updates the form that was already localized;
    // Localize is not called a second time.
    AppSettings().SettingsFile->WriteString("SETUP", "LANGUAGE", "kvelo.eng");
    CreateLangFiles();
    EXPECT_EQ(f.ok->text(), QStringLiteral("Yes"));
}

TEST_F(NFormTest, AnActionAnswersToItsSecondComponentName) {
    writeLang("kvelo.rus", "[FrmSetup]\nNOpen.Caption=&Open\nbtnopen.hint=Open it\n"
                           "BtnOther.Hint=not this one\n");
    start();
    Form f;
    // With this property set, keys for BtnOpen reach the action as well as keys for its own name
    // NOpen; keys for BtnOther still do not.
    f.action->setProperty(kSecondComponentName, QStringLiteral("BtnOpen"));
    TNForm form(&f.dialog);
    form.Localize();
    EXPECT_EQ(f.action->text(), QStringLiteral("&Open"));
    EXPECT_EQ(f.action->toolTip(), QStringLiteral("Open it"));
}

// Keys apply in file order, across every header of the section: of the two
// names of one action the later key wins, and of one key its first line.
TEST_F(NFormTest, KeysApplyInFileOrderAndTheFirstLineOfAKeyWins) {
    // Trace: for the action, BtnOpen.Caption comes before NOpen.Caption, so "&Open" wins.
    // Button1.Caption=Yes comes before the repeated BUTTON1.CAPTION under the second [frmsetup]
    // header, so "Yes" stays. Label1 is still set from that second header, and the [Other] section
    // is ignored.
    writeLang("kvelo.rus", "[FrmSetup]\nBtnOpen.Caption=by second name\nNOpen.Caption=&Open\n"
                           "Button1.Caption=Yes\n[Other]\nButton1.Caption=other\n"
                           "[frmsetup]\nBUTTON1.CAPTION=repeated\nLabel1.Caption=Language\n");
    start();
    Form f;
    f.action->setProperty(kSecondComponentName, QStringLiteral("BtnOpen"));
    TNForm form(&f.dialog);
    form.Localize();
    EXPECT_EQ(f.action->text(), QStringLiteral("&Open"));
    EXPECT_EQ(f.ok->text(), QStringLiteral("Yes"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Language"));
}

TEST_F(NFormTest, TextHelpersConvertCodePage1251) {
    writeLang("kvelo.rus", "[Strings]\nnoEdit=Нельзя\n");
    start();
    EXPECT_EQ(LoadStr("noEdit"), QStringLiteral("Нельзя"));
    // A key that is not found comes back as the key itself, not as an empty string.
    EXPECT_EQ(LoadStr("missingKey"), QStringLiteral("missingKey"));
    EXPECT_EQ(ToCp1251(QStringLiteral("Ўзбек")), cp1251::fromUtf8("Ўзбек"));
    // A character that code page 1251 lacks becomes "?".
    EXPECT_EQ(ToCp1251(QStringLiteral("\u4e2d")), "?");
}

} // namespace
