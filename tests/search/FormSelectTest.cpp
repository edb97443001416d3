// TFormSelect: adding (each name once) and removing chosen items by button,
// popup, double click and Space; OK adds the highlighted item; comma text.
#include "search/FormSelect.h"

#include "platform/Cp1251.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace kvelo {
namespace {

class FormSelectTest : public ::testing::Test {
protected:
    TFormSelect form;
    QListWidget* list1 = form.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    QListWidget* list2 = form.findChild<QListWidget*>(QStringLiteral("ListBox2"));

    void SetUp() override {
        TCodeNameList names;
        names.Add(cp1251::fromUtf8("Указ"), 2);
        names.Add(cp1251::fromUtf8("Закон"), 1);
        form.Fill(QStringLiteral("Виды"), names);
    }
    void click(const char* name) { form.findChild<QPushButton*>(QLatin1String(name))->click(); }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const auto& item : form.Chosen())
            out.push_back(item.code);
        return out;
    }
};

// Fill's title becomes the window title, and list1 is sorted: SetUp added "Указ" (code 2) before
// "Закон" (code 1), yet row 0 holds "Закон". Nothing starts chosen, so list2 is empty.
TEST_F(FormSelectTest, FillSortsTheListAndStartsWithoutAChoice) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Виды"));
    ASSERT_EQ(list1->count(), 2);
    EXPECT_EQ(list1->item(0)->text(), QStringLiteral("Закон"));
    EXPECT_EQ(list2->count(), 0);
    click("Button1"); // nothing highlighted: nothing added
    EXPECT_EQ(list2->count(), 0);
}

// Row 1 is "Указ" (code 2). The button, the NAdd action, Space and OK all add that same row, and
// it still appears once as {2}. "Закон" then goes after it as {2, 1}, so the chosen list keeps the
// order of adding, not the sorted order.
TEST_F(FormSelectTest, ButtonPopupSpaceAndOkChooseANameOnce) {
    list1->setCurrentRow(1);
    click("Button1");
    list1->findChild<QAction*>(QStringLiteral("NAdd"))->trigger();
    QTest::keyClick(list1, Qt::Key_Space);
    click("Button3"); // OK with the chosen name still highlighted
    EXPECT_EQ(codes(), (std::vector<int32_t>{2}));
    list1->setCurrentRow(0);
    QTest::keyClick(list1, Qt::Key_Space);
    EXPECT_EQ(codes(), (std::vector<int32_t>{2, 1}));
}

// "Закон" (1) and then "Указ" (2) are chosen. Removing list2 row 0 with Button2 leaves {2}, and a
// double click removes the rest. The last Button2 click has an empty list2 and only has to return
// quietly.
TEST_F(FormSelectTest, RemoveByButtonAndDoubleClick) {
    list1->setCurrentRow(0);
    click("Button1");
    list1->setCurrentRow(1);
    click("Button1");
    list2->setCurrentRow(0);
    click("Button2");
    EXPECT_EQ(codes(), (std::vector<int32_t>{2}));
    emit list2->itemDoubleClicked(list2->item(0));
    EXPECT_TRUE(codes().empty());
    click("Button2"); // nothing highlighted
}

TEST_F(FormSelectTest, DoubleClickInTheListAdds) {
    list1->setCurrentRow(0);
    emit list1->itemDoubleClicked(list1->item(0));
    EXPECT_EQ(codes(), (std::vector<int32_t>{1}));
}

// OK first adds the highlighted row 0 ("Закон", code 1), then accepts.
TEST_F(FormSelectTest, OkAddsTheHighlightedItemFirst) {
    list1->setCurrentRow(0);
    click("Button3");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(codes(), (std::vector<int32_t>{1}));
}

// An item that holds a blank, a comma or a quote is wrapped in double quotes, and each inner quote
// is doubled, so say "x" becomes "say ""x""". Plain names stay bare, and items are joined with
// commas.
TEST(CommaText, QuotesItemsWithBlanksCommasOrQuotes) {
    const std::vector<TCodeNameList::Item> items = {{cp1251::fromUtf8("Закон"), 1},
                                                    {cp1251::fromUtf8("Кабинет Министров"), 2},
                                                    {"a,b", 3},
                                                    {"say \"x\"", 4}};
    EXPECT_EQ(CommaText(items),
              QString::fromUtf8("Закон,\"Кабинет Министров\",\"a,b\",\"say \"\"x\"\"\""));
}

} // namespace
} // namespace kvelo
