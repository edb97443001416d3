// The search dialog offscreen over a catalogue of a Russian main base and an
// Uzbek supplementary base: base marks, letter buttons, the fields'
// conditions, running a query into numbered result folders, refinement.
#include "search/FormFind.h"
#include "LanguageSections.h"

#include "bases/FindBase.h"
#include "bases/NodeKinds.h"
#include "gui/DateField.h"
#include "platform/IniFile.h"
#include "search/FormSelect.h"
#include "search/SearchPrompts.h"
#include "view/CatalogueFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace kvelo {
namespace {

using nlohmann::json;

// Answers the search dialog's prompts without a user. It records each Inform key and each Confirm
// text, answers every Confirm with answer, and runs every modal dialog through exec.
struct ScriptedPrompts : ISearchPrompts {
    std::vector<std::string> informed;
    std::vector<QString> asked;
    bool answer = true;
    // Tests replace exec to work a dialog's widgets before returning its result; by default the
    // dialog is never shown and counts as cancelled.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };
    void Inform(std::string_view key) override { informed.emplace_back(key); }
    bool Confirm(const QString& text) override {
        asked.push_back(text);
        return answer;
    }
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

// Builds one document record for a packed base. The text is wrapped as a cp1251 RTF document, and
// organ is always 1. An excluded document shows with the Excluded image and drops out when a
// result is refined by validity, as the tests below show.
json Document(int id, const char* title, const char* text, const char* date, int type,
              bool excluded = false) {
    return {{"id", id},
            {"title", title},
            {"date", date},
            {"text", std::string("{\\rtf1\\ansi\\ansicpg1251 ") + text + "}"},
            {"type", type},
            {"organ", 1},
            {"excluded", excluded}};
}

// Before each test, builds a catalogue with a Russian main base and an Uzbek companion base,
// writes a Russian string table, and creates the dialog over the find base. Through its hooks,
// selectedResult decides which folder the refine box can act on, and showFolder keeps the folder
// made for the last result in shown.
class FormFindTest : public testing::CatalogueFixture {
protected:
    ScriptedPrompts prompts;
    TTreeNode* selectedResult = nullptr;
    TTreeNode* shown = nullptr;
    std::unique_ptr<TFormFind> form;

    void SetUp() override {
        CatalogueFixture::SetUp();
        // The tests match these strings: the base list title, the folder name with its %d counter,
        // the found count and the question joined in the confirm text, and the type chooser's
        // title.
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nFindNo=Поиск № %d\n"
                               "findDoc=Найдено документов: %d.\naskFind=Показать?\n"
                               "typeDoc=Виды документов\n");
        // Documents 1 and 2 both contain "налог", so a text search finds two of them. Documents 1
        // and 3 are of type 1, and document 2 is excluded.
        pack("main.phb",
             {{"name", "Законы"},
              {"tree", {{{"doc", 1}}, {{"doc", 2}}, {{"doc", 3}}}},
              {"documents",
               {Document(1, "О налогах", "налог", "01.02.2003", 1),
                Document(2, "Налоговый кодекс", "налог кодекс", "02.02.2003", 2, true),
                Document(3, "О бюджете", "бюджет", "03.02.2003", 1)}},
              {"types", {{{"code", 1}, {"name", "Закон"}}, {{"code", 2}, {"name", "Кодекс"}}}}});
        // Its one document has the same type code as the main base's laws but a text of its own,
        // so the Russian searches below never find it.
        pack("uz.buk", {{"name", "O'zbek"},
                        {"language", 1},
                        {"storage", "companion"},
                        {"tree", {{{"doc", 7}}}},
                        {"documents", {Document(7, "Soliq", "soliq", "04.02.2003", 1)}}});
        // open() must come before the form is built, because the form takes the catalogue's find
        // base and its root node.
        open();
        TFormFind::Hooks hooks;
        hooks.selectedResult = [this] { return selectedResult; };
        // Reports the count of the catalogue's TreeQuery.
        hooks.resultNodeCount = [this] { return catalogue->TreeQuery.Count(); };
        hooks.showFolder = [this](TTreeNode* folder) { shown = folder; };
        // The form files its result folders under the find base's root node, the same node
        // resultsRoot returns.
        form = std::make_unique<TFormFind>(bases(), catalogue->FindBase()->RootNode(), prompts,
                                           std::move(hooks));
    }
    void TearDown() override {
        // The form goes first because it holds the catalogue's bases and nodes, which the
        // fixture's teardown removes.
        form.reset();
        CatalogueFixture::TearDown();
    }
    // Finds a widget by object name; a missing one fails the test and yields null.
    template <typename W> W* child(const char* name) {
        W* w = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox* editText() { return child<QComboBox>("EditText"); }
    // The check state of each base list entry in list order: main base, Uzbek base, the user's
    // documents.
    std::vector<bool> marks() {
        std::vector<bool> out;
        auto* list = child<QListWidget>("ListBase");
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->checkState() == Qt::Checked);
        return out;
    }
    // Presses "Выполнить".
    void run() { form->done(QDialog::Accepted); }
    TTreeNode* resultsRoot() { return catalogue->FindBase()->RootNode(); }
};

// The entries: the main base, the Uzbek base, the user's own documents.
TEST_F(FormFindTest, ListsEveryBaseCheckedAndOffersLanguageMarks) {
    // All three entries start checked, the language group is visible and the select-all box stays
    // hidden.
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(child<QGroupBox>("GroupBox3")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("CheckSelAll")->isHidden());
    // Each MarkBases call checks only the entries it matches and unchecks every other one; 3
    // matches none.
    form->MarkBases(2);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    form->MarkBases(1); // the last entry is unchecked whatever its language
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
    form->MarkBases(3);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    // The all-bases radio button checks every entry again.
    child<QRadioButton>("RBtnAll")->click();
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true}));
}

TEST_F(FormFindTest, LetterButtonsAppendToTheTextFieldOnly) {
    // The title field gets text too, to show that the letters never go there.
    editText()->setEditText(QStringLiteral("ab"));
    child<QComboBox>("EditTitle")->setEditText(QStringLiteral("t"));
    // The cursor is put at the start, yet the letters are still appended at the end.
    editText()->lineEdit()->setCursorPosition(0);
    auto* panel = child<QWidget>("Panel1");
    for (const char* name : {"Button1", "Button2", "Button3", "Button4"})
        panel->findChild<QPushButton*>(QLatin1String(name))->click();
    // Conditions hold the text as single bytes, one for each added letter, while the field shows
    // Unicode.
    EXPECT_EQ(form->Conditions().text, "ab\xA2\xBA\xB3\xBC");
    // The buttons and the field show the Uzbek letters, not є і ј.
    EXPECT_EQ(editText()->currentText(), QString::fromUtf8("abўқғҳ"));
    EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("Button2"))->text(),
              QString::fromUtf8("қ"));
    EXPECT_EQ(form->Conditions().title, "t");
    // The cursor ends after all six characters: two typed, four appended.
    EXPECT_EQ(editText()->lineEdit()->cursorPosition(), 6);
}

// Each date radio button enables its own field, and a field left blank reads as date 0.
TEST_F(FormFindTest, DateRadioButtonsEnableTheirFields) {
    auto* from = child<TDateField>("DateEditFrom");
    auto* to = child<TDateField>("DateEditTo");
    EXPECT_FALSE(from->isEnabled());
    child<QRadioButton>("RadioButton1")->setChecked(true);
    EXPECT_TRUE(from->isEnabled());
    EXPECT_FALSE(to->isEnabled());
    child<QRadioButton>("RadioButton2")->setChecked(true);
    EXPECT_TRUE(to->isEnabled());
    SetDate(*from, *EncodeDate(2003, 2, 1));
    EXPECT_EQ(DateOf(*from), *EncodeDate(2003, 2, 1));
    EXPECT_EQ(DateOf(*to), 0);
}

// The mask shows underscores while the field is empty, and eight typed digits fill day, month and
// year with the dots kept. The period from 01.02.2003 to 02.02.2003 holds documents 1 and 2, so no
// message appears and the folder holds both.
TEST_F(FormFindTest, TypedDatesKeepTheirSeparatorsAndRunAPeriodSearch) {
    auto* from = child<TDateField>("DateEditFrom");
    auto* to = child<TDateField>("DateEditTo");
    EXPECT_EQ(from->Edit()->displayText(), QStringLiteral("__.__.____")) << "visibly empty";
    child<QRadioButton>("RadioButton2")->setChecked(true);
    // A click at the right end of the empty field, as users do, then typing.
    QTest::mouseClick(from->Edit(), Qt::LeftButton, {}, QPoint(from->Edit()->width() - 4, 5));
    QTest::keyClicks(from->Edit(), QStringLiteral("01022003"));
    EXPECT_EQ(from->Edit()->text(), QStringLiteral("01.02.2003"));
    QTest::mouseClick(to->Edit(), Qt::LeftButton, {}, QPoint(to->Edit()->width() - 4, 5));
    QTest::keyClicks(to->Edit(), QStringLiteral("02022003"));
    EXPECT_EQ(DateOf(*from), *EncodeDate(2003, 2, 1)) << "typing the end keeps the start";
    EXPECT_EQ(DateOf(*to), *EncodeDate(2003, 2, 2));
    run();
    EXPECT_TRUE(prompts.informed.empty());
    EXPECT_TRUE(child<QRadioButton>("RadioButton2")->isChecked());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Count(), 2);
}

// Four digits fill only the day and month, so the field has no date; setting 0 brings the empty
// mask back.
TEST_F(FormFindTest, AnIncompleteDateIsNoDate) {
    auto* from = child<TDateField>("DateEditFrom");
    QTest::keyClicks(from->Edit(), QStringLiteral("0102"));
    EXPECT_EQ(DateOf(*from), 0);
    SetDate(*from, 0);
    EXPECT_EQ(from->Edit()->displayText(), QStringLiteral("__.__.____"));
}

// With no date the calendar opens on today, in Russian because the interface strings come from
// kvelo.rus. After a date is set it shows that month. A click writes the date and closes the
// calendar, and Alt+Down reopens it on that date.
TEST_F(FormFindTest, CalendarOpensAtTheTypedDateOrTodayInTheInterfaceLanguage) {
    auto* from = child<TDateField>("DateEditFrom");
    from->ShowCalendar();
    EXPECT_EQ(from->Calendar()->selectedDate(), QDate::currentDate());
    EXPECT_EQ(from->Calendar()->locale().language(), QLocale::Russian);
    SetDate(*from, *EncodeDate(2004, 3, 15));
    from->ShowCalendar();
    EXPECT_EQ(from->Calendar()->monthShown(), 3);
    EXPECT_EQ(from->Calendar()->yearShown(), 2004);
    emit from->Calendar()->clicked(QDate(2004, 3, 16));
    EXPECT_EQ(from->Edit()->text(), QStringLiteral("16.03.2004"));
    EXPECT_FALSE(from->CalendarShown());
    QTest::keyClick(from->Edit(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(from->CalendarShown()) << "the keyboard opens the calendar too";
    EXPECT_EQ(from->Calendar()->selectedDate(), QDate(2004, 3, 16));
}

// Two runs make two folders. Pointing selectedResult at the last one and calling Prepare enables
// the refine box, and clearing unticks it again.
TEST_F(FormFindTest, ClearUnticksRefiningTheResults) {
    editText()->setEditText(QStringLiteral("налог"));
    run();
    editText()->setEditText(QStringLiteral("налог"));
    run();
    selectedResult = shown;
    form->Prepare();
    ASSERT_TRUE(child<QCheckBox>("CheckResult")->isEnabled());
    child<QCheckBox>("CheckResult")->setChecked(true);
    form->ClearConditions();
    EXPECT_FALSE(child<QCheckBox>("CheckResult")->isChecked());
    EXPECT_FALSE(form->Conditions().refine);
}

// Prepare between showings puts focus back on the number field, even though the text field had it
// before.
TEST_F(FormFindTest, EveryShowingStartsOnTheFirstField) {
    form->show();
    editText()->setFocus();
    form->hide();
    form->Prepare();
    form->show();
    EXPECT_EQ(form->focusWidget(), child<QComboBox>("EditNumber"));
    form->hide();
}

// With nothing entered the dialog reports "noReqizit"; a word found nowhere reports "noFind".
// Neither adds a folder, and the dialog is not accepted.
TEST_F(FormFindTest, NothingEnteredOrFoundKeepsTheDialogOpen) {
    run();
    EXPECT_EQ(prompts.informed, (std::vector<std::string>{"noReqizit"}));
    editText()->setEditText(QStringLiteral("нет"));
    run();
    EXPECT_EQ(prompts.informed.back(), "noFind");
    EXPECT_FALSE(resultsRoot()->HasChildren());
    EXPECT_NE(form->result(), QDialog::Accepted);
}

// An exact-date search without a date switches to the any-date button and reports that nothing was
// entered.
TEST_F(FormFindTest, ExactDateWithoutADateFallsBackToAnyDate) {
    child<QRadioButton>("RadioButton1")->setChecked(true);
    run();
    EXPECT_TRUE(child<QRadioButton>("RadioButton3")->isChecked());
    EXPECT_EQ(prompts.informed, (std::vector<std::string>{"noReqizit"}));
}

// Prepare clears the conditions unless the keep-last box is checked.
TEST_F(FormFindTest, ShowingClearsTheConditionsUnlessKept) {
    editText()->setEditText(QStringLiteral("налог"));
    form->Prepare();
    EXPECT_TRUE(form->Conditions().text.empty());
    editText()->setEditText(QStringLiteral("налог"));
    child<QCheckBox>("CheckLast")->setChecked(true);
    form->Prepare();
    EXPECT_FALSE(form->Conditions().text.empty());
}

// Two documents match. The confirm text joins the count and the question with CRLF, the folder is
// named with counter 1, and the newer document 2 comes first with the Excluded image. The same
// text joins the history only once, and a second run makes folder 2.
TEST_F(FormFindTest, AResultBecomesANumberedFolder) {
    editText()->setEditText(QStringLiteral("налог"));
    run();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], QStringLiteral("Найдено документов: 2.\r\nПоказать?"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text(), cp1251::fromUtf8("Поиск № 1"));
    ASSERT_EQ(shown->Count(), 2);
    EXPECT_EQ(shown->Item(0)->ImageIndex(), image::Excluded); // 2, the newer
    EXPECT_EQ(shown->Item(1)->ImageIndex(), image::Document);
    EXPECT_EQ(editText()->count(), 1) << "the text joins the history";
    run();
    EXPECT_EQ(editText()->count(), 1) << "once";
    EXPECT_EQ(resultsRoot()->Count(), 2);
    EXPECT_EQ(resultsRoot()->Item(1)->Text(), cp1251::fromUtf8("Поиск № 2"));
}

// When the user declines to see the results, nothing is filed.
TEST_F(FormFindTest, DecliningTheResultsAddsNoFolder) {
    prompts.answer = false;
    editText()->setEditText(QStringLiteral("налог"));
    run();
    EXPECT_FALSE(resultsRoot()->HasChildren());
}

// The refine box stays disabled until a folder is selected. With it checked, no text and valid
// documents only, folder 1's two documents narrow to document 1 in a new second folder.
TEST_F(FormFindTest, RefiningAResultFolderByValidity) {
    editText()->setEditText(QStringLiteral("налог"));
    run();
    child<QCheckBox>("CheckLast")->setChecked(true);
    form->Prepare();
    EXPECT_FALSE(child<QCheckBox>("CheckResult")->isEnabled()) << "no folder selected";
    selectedResult = shown;
    form->Prepare();
    ASSERT_TRUE(child<QCheckBox>("CheckResult")->isEnabled());
    child<QCheckBox>("CheckResult")->setChecked(true);
    editText()->setEditText(QString());
    child<QRadioButton>("RadioButton5")->setChecked(true); // действующие
    form->done(QDialog::Accepted);
    ASSERT_EQ(resultsRoot()->Count(), 2);
    ASSERT_EQ(shown->Count(), 1);
    EXPECT_EQ(NodeRecord(shown->Item(0))->DocId, 1);
}

// Clearing resets the text, whole-word and validity conditions but keeps the history entry and the
// base marks.
TEST_F(FormFindTest, ClearKeepsBaseMarksAndHistories) {
    editText()->addItem(QStringLiteral("old"));
    editText()->setEditText(QStringLiteral("x"));
    child<QCheckBox>("CheckDoc")->setChecked(true);
    child<QRadioButton>("RadioButton6")->setChecked(true);
    form->MarkBases(2);
    child<QPushButton>("ButtonClear")->click();
    const TQuery q = form->Conditions();
    EXPECT_TRUE(q.text.empty());
    EXPECT_FALSE(q.textWhole);
    EXPECT_EQ(q.validity, TValidity::All);
    EXPECT_EQ(editText()->count(), 1);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
}

// "All word forms" is on at first and only adds: "налогом" finds the
// documents that hold "налог"; off, the search is exact again. The choice
// is kept in the settings file for the next dialog.
TEST_F(FormFindTest, WordFormsSwitchAddsFormsAndIsRemembered) {
    // Word forms start switched on.
    auto* forms = child<QCheckBox>("CheckForms");
    EXPECT_TRUE(forms->isChecked());
    editText()->setEditText(QStringLiteral("налогом"));
    child<QCheckBox>("CheckDoc")->setChecked(true);
    run();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Count(), 2);

    // Unchecked, the conditions carry no forms, so "налогом" finds nothing and no second folder
    // appears.
    forms->setChecked(false);
    EXPECT_EQ(form->Conditions().forms, nullptr);
    run();
    EXPECT_EQ(prompts.informed, (std::vector<std::string>{"noFind"}));
    EXPECT_EQ(resultsRoot()->Count(), 1);

    // The choice is saved as 0 under Find/AllForms, and a new dialog, built here with empty hooks,
    // starts with the box unchecked.
    const TIniFile saved(AppSettings().SettingsFile->FileName());
    EXPECT_EQ(saved.ReadInteger("Find", "AllForms", -1), 0);
    TFormFind again(bases(), resultsRoot(), prompts, {});
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("CheckForms"))->isChecked());
}

// The chosen types fill the field by name and the conditions by code, both in the order chosen.
TEST_F(FormFindTest, ChoosingTypesFillsTheFieldAndCodes) {
    prompts.exec = [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
        list->setCurrentRow(1); // "Кодекс"
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        list->setCurrentRow(0); // "Закон", added by OK
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        dialog.accept(); // "Закон" is still highlighted: OK does not add it twice
        return dialog.result();
    };
    form->ChooseCodes(1);
    EXPECT_EQ(form->FormSelect().windowTitle(), QStringLiteral("Виды документов"));
    EXPECT_EQ(child<QLineEdit>("EditType")->text(), QStringLiteral("Кодекс,Закон"));
    EXPECT_EQ(form->Conditions().typeCodes, (std::vector<int32_t>{2, 1}));
    // A cancelled chooser leaves the earlier choice in place.
    prompts.exec = [](QDialog&) { return int(QDialog::Rejected); };
    form->ChooseCodes(1);
    EXPECT_EQ(form->Conditions().typeCodes, (std::vector<int32_t>{2, 1}))
        << "cancel keeps the choice";
}

} // namespace
} // namespace kvelo

namespace kvelo {
namespace {

// Every key of the search forms' sections in every language file names a
// component of its form, and every form has its section.
TEST_F(FormFindTest, LanguageFilesAddressExistingComponents) {
    // The select form is built on its own so that its section can be checked next to the find
    // form's.
    TFormSelect select;
    testing::ExpectLanguageFilesAddressComponents(
        {{"FormFind", form.get()}, {"FormSelect", &select}});
}

} // namespace
} // namespace kvelo
