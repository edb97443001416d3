// The folder and document dialogs of the user base: when OK may be pressed,
// what goes in comes back out (also the settings that are never shown), and
// the language files address their controls.
#include "LanguageSections.h"
#include "search/EditFolder.h"
#include "search/UserEdit.h"

#include "gui/DateField.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kvelo {
namespace {

// OK starts disabled and follows the name as it is typed. Names made only of spaces or tabs count
// as blank, while any visible character enables OK, surrounding spaces included.
TEST(EditFolderDialogTest, OkOnlyWhileTheNameIsNotBlank) {
    TFrmEditFolder dialog;
    EXPECT_FALSE(dialog.BtnOK()->isEnabled()) << "at start";
    const struct {
        const char* typed;
        bool ok;
    } cases[] = {{"", false}, {"   ", false}, {"\t ", false}, {"a", true}, {"  Папка  ", true}};
    for (const auto& c : cases) {
        // The literals are UTF-8 source text, hence fromUtf8.
        dialog.EditFolder()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.BtnOK()->isEnabled(), c.ok) << '"' << c.typed << '"';
    }
    FolderDialogState preset;
    // Dialog state strings are held in code page 1251, so the preset name is converted before
    // SetState.
    preset.name = cp1251::fromUtf8("Новая папка");
    dialog.SetState(preset);
    EXPECT_TRUE(dialog.BtnOK()->isEnabled()) << "a preset name";
}

TEST(EditFolderDialogTest, EveryFolderSettingComesBackAsItWent) {
    // The name stays fixed while the other settings vary, so every field is checked both set and
    // unset, with -1 among the stateIndex values.
    const auto state = [](bool base, bool newspaper, int edition, bool hidden, bool grey,
                          int stateIndex, bool sorted) {
        FolderDialogState s;
        s.name = cp1251::fromUtf8("Газеты 2024");
        s.base = base, s.newspaper = newspaper, s.edition = edition, s.hidden = hidden;
        s.grey = grey, s.stateIndex = stateIndex, s.sorted = sorted;
        return s;
    };
    const FolderDialogState cases[] = {
        state(false, false, 0, false, false, -1, false), // a plain folder
        state(true, true, 3, false, false, -1, false),   // a newspaper of the fourth edition
        state(true, false, 0, false, false, 2, true),    // a base, sorted by hand
        state(false, false, 0, true, false, 5, false),   // hidden
        state(false, false, 0, false, true, -1, true),   // grey
    };
    for (const FolderDialogState& in : cases) {
        // A fresh dialog per case keeps earlier settings out of State().
        TFrmEditFolder dialog;
        dialog.SetState(in);
        const FolderDialogState out = dialog.State();
        EXPECT_EQ(out.name, in.name);
        EXPECT_EQ(out.base, in.base);
        EXPECT_EQ(out.newspaper, in.newspaper);
        EXPECT_EQ(out.edition, in.edition);
        EXPECT_EQ(out.hidden, in.hidden);
        EXPECT_EQ(out.grey, in.grey);
        EXPECT_EQ(out.stateIndex, in.stateIndex);
        EXPECT_EQ(out.sorted, in.sorted);
    }
}

TEST(EditFolderDialogTest, OnlyTheNameAndTheButtonsAreInView) {
    TFrmEditFolder dialog;
    // Widgets report isVisible only after their window is shown. The hidden controls must still
    // exist under these object names, and ASSERT_NE stops the loop at a missing one rather than
    // dereferencing null.
    dialog.show();
    EXPECT_TRUE(dialog.EditFolder()->isVisible());
    EXPECT_TRUE(dialog.BtnOK()->isVisible());
    for (const char* hidden : {"CheckBase", "CheckHide", "CheckGazeta", "ComboEditions",
                               "CheckGrey", "CheckSort", "CheckLogo", "BtnGenType"}) {
        QWidget* control = dialog.findChild<QWidget*>(QLatin1String(hidden));
        ASSERT_NE(control, nullptr) << hidden;
        EXPECT_FALSE(control->isVisible()) << hidden;
    }
}

// Only the title decides. A number alone does not enable OK, and a title that is blank after
// trimming keeps it disabled whatever the number holds.
TEST(UserEditDialogTest, OkOnlyWhileTheTitleIsNotBlank) {
    TFrmUserEdit dialog;
    EXPECT_FALSE(dialog.BtnOK()->isEnabled()) << "at start";
    const struct {
        const char* number;
        const char* title;
        bool ok;
    } cases[] = {{"", "", false},
                 {"12", "  ", false},
                 {"12", "\t", false},
                 {"", "Договор", true},
                 {"", " x ", true}};
    for (const auto& c : cases) {
        dialog.EditNumber()->setText(QString::fromUtf8(c.number));
        dialog.EditTitle()->setText(QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.BtnOK()->isEnabled(), c.ok) << '"' << c.title << '"';
    }
    dialog.SetState(DocumentDialogState{"1", 0, cp1251::fromUtf8("Приказ"), ""});
    EXPECT_TRUE(dialog.BtnOK()->isEnabled()) << "a preset title";
}

TEST(UserEditDialogTest, TheFieldsComeBackAsTheUserLeftThem) {
    TFrmUserEdit dialog;
    DocumentDialogState in;
    in.number = cp1251::fromUtf8("ПП-1234");
    in.date = 45000; // 15.03.2023
    in.title = cp1251::fromUtf8("О налогах");
    in.file = "/ignored.rtf"; // the file field always starts empty
    // SetState fills number, date and title but leaves the file field empty and read-only.
    // State().file therefore comes back empty even though the input named a file.
    dialog.SetState(in);
    EXPECT_EQ(dialog.EditDate()->Date(), QDate(2023, 3, 15));
    EXPECT_TRUE(dialog.EditFile()->text().isEmpty());
    EXPECT_TRUE(dialog.EditFile()->isReadOnly());
    DocumentDialogState out = dialog.State();
    EXPECT_EQ(out.number, in.number);
    EXPECT_EQ(out.date, in.date);
    EXPECT_EQ(out.title, in.title);
    EXPECT_EQ(out.file, "");

    // Of 25 typed characters the number keeps 20, and a null QDate in the date field reads back as
    // 0.
    dialog.EditNumber()->setText(QString(25, QLatin1Char('7')));
    dialog.EditDate()->SetDate(QDate());
    out = dialog.State();
    EXPECT_EQ(out.number, std::string(20, '7')) << "a number keeps 20 characters";
    EXPECT_EQ(out.date, 0) << "no date";
}

TEST(UserEditDialogTest, TheFileButtonsChooseAndClearTheFile) {
    TFrmUserEdit dialog;
    QString answer = QStringLiteral("/home/u/Новый договор.rtf");
    // The chooser stands in for the file dialog. The lambda captures answer by reference, so each
    // click sees its current value.
    dialog.SetFileChooser([&] { return answer; });
    dialog.SpeedButton1()->click();
    // The chosen path comes back as the UTF-8 that toStdString gives, not converted to code page
    // 1251 like the other fields.
    EXPECT_EQ(dialog.State().file, answer.toStdString());
    answer.clear(); // the file dialog was cancelled: the choice stays
    dialog.SpeedButton1()->click();
    EXPECT_EQ(dialog.EditFile()->text(), QStringLiteral("/home/u/Новый договор.rtf"));
    // The second button clears the path whatever was chosen before.
    dialog.SpeedButton2()->click();
    EXPECT_EQ(dialog.State().file, "");
}

// Each description|patterns pair becomes "description (patterns)", with ';' between patterns
// turned into a space. Pairs are joined by ";;", and a string without '|' gives an empty filter.
TEST(UserEditDialogTest, FileFiltersTakeTheFormOfQtFileDialogs) {
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"Текст в формате RTF|*.rtf", "Текст в формате RTF (*.rtf)"},
        {"RTF|*.rtf;*.doc|Все|*.*", "RTF (*.rtf *.doc);;Все (*.*)"},
        {"Без образца", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

// Both dialogs are checked against every shipped language file in one call, each under its own
// section name.
TEST(UserDialogsTest, LanguageFilesAddressExistingComponents) {
    TFrmEditFolder folder;
    TFrmUserEdit document;
    testing::ExpectLanguageFilesAddressComponents(
        {{"FrmEditFolder", &folder}, {"FrmUserEdit", &document}});
}

} // namespace
} // namespace kvelo
