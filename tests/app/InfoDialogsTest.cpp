// The information grids over a catalogue of a self-contained main base, a
// group of two companion-file bases and a supplementary base: every base is
// listed with its own count, groups with their members and total, and a
// base without a date of its own shows a dash.
#include "app/Dialogs.h"
#include "view/CatalogueFixture.h"

#include <QTableWidget>

using namespace kvelo;
using kvelo::testing::CatalogueFixture;
using nlohmann::json;

namespace {

// Builds count documents with consecutive ids starting at firstId, each with the same title and a
// tiny RTF text.
json documents(int firstId, int count) {
    json docs = json::array();
    for (int i = 0; i < count; ++i)
        docs.push_back({{"id", firstId + i}, {"title", "D"}, {"text", "{\\rtf1 d}"}});
    return docs;
}

// One tree node per document, referencing the same id range.
json tree(int firstId, int count) {
    json nodes = json::array();
    for (int i = 0; i < count; ++i)
        nodes.push_back({{"doc", firstId + i}});
    return nodes;
}

// Only a base given a date is stored as companion files. The others get neither storage nor date,
// which is what produces the dash.
json base(const char* name, int firstId, int count, const char* baseDate = nullptr) {
    json m = {
        {"name", name}, {"tree", tree(firstId, count)}, {"documents", documents(firstId, count)}};
    if (baseDate) {
        m["storage"] = "companion";
        m["baseDate"] = baseDate;
    }
    return m;
}

class InfoDialogsTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The ini registers a group for the .kvl extension, which is how eng.kvl and uzb.kvl
        // become its two members.
        writeUtf8("kvel.ini", "[LangBases]\nПереводы=.kvl\n");
        // Id ranges do not overlap (1–3, 100–101, 200, 300–303), so each base counts only its own
        // documents.
        pack("main.phb", base("Главная", 1, 3));
        pack("eng.kvl", base("English", 100, 2, "15.03.2024"));
        pack("uzb.kvl", base("Uzbek", 200, 1, "16.03.2024"));
        pack("forms.buk", base("Формы", 300, 4));
        open();
    }
    // Reads the text of the first two columns of every row and assumes both cells have items.
    static std::vector<std::pair<QString, QString>> rows(const QTableWidget& grid) {
        std::vector<std::pair<QString, QString>> out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out.emplace_back(grid.item(r, 0)->text(), grid.item(r, 1)->text());
        return out;
    }
    using Rows = std::vector<std::pair<QString, QString>>;
};

// Group members are listed before their group's row, and the group total is 2 + 1 = 3. The
// standalone bases keep their own counts.
TEST_F(InfoDialogsTest, DocumentCountListsEveryBaseAndEachGroupWithItsTotal) {
    TFrmCount dialog(*catalogue);
    EXPECT_EQ(rows(*dialog.Grid()), (Rows{{QStringLiteral("Главная"), QStringLiteral("3")},
                                          {QStringLiteral("English"), QStringLiteral("2")},
                                          {QStringLiteral("Uzbek"), QStringLiteral("1")},
                                          {QStringLiteral("Переводы"), QStringLiteral("3")},
                                          {QStringLiteral("Формы"), QStringLiteral("4")}}));
}

// The date grid has no group row. The main base and the forms base were built without a date, so
// they show "—".
TEST_F(InfoDialogsTest, IssueDatesShowADashForABaseWithoutADate) {
    TFrmDateRenew dialog(*catalogue);
    EXPECT_EQ(rows(*dialog.Grid()), (Rows{{QStringLiteral("Главная"), QStringLiteral("—")},
                                          {QStringLiteral("English"), QStringLiteral("15.03.2024")},
                                          {QStringLiteral("Uzbek"), QStringLiteral("16.03.2024")},
                                          {QStringLiteral("Формы"), QStringLiteral("—")}}));
}

} // namespace
