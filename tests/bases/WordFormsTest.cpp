// "All word forms": which index words the dictionaries take for forms of a
// query word, and the search over bases packed at test time with and
// without them.
#include "BaseFixture.h"

#include "bases/KveloBases.h"
#include "bases/QueryEngine.h"
#include "bases/WordForms.h"
#include "platform/Collation.h"
#include "platform/Cp1251.h"

#include <algorithm>

namespace kvelo::testing {
namespace {

std::string Cp(const std::string& utf8) {
    return cp1251::fromUtf8(utf8);
}

constexpr uint8_t Russian = 0;
constexpr uint8_t Uzbek = 1;

// Whether the search takes `candidate` for a form of `word`: it is among the
// candidates (begins with the stem in its letters) and the same word.
bool FindsForm(IWordForms& forms, const std::string& word, const std::string& candidate,
               uint8_t language) {
    const std::string upperWord = AnsiUpperCase(Cp(word));
    const std::string key = AnsiUpperCase(Cp(candidate));
    const std::string stem = forms.Stem(upperWord, language);
    if (stem.empty() || key.size() < stem.size()) return false;
    if (CompareLetters(std::string_view(key).substr(0, stem.size()), stem) != 0) return false;
    return forms.SameWord(upperWord, key, language);
}

struct FormCase {
    const char* word;
    uint8_t language;
    std::vector<const char*> forms;
    std::vector<const char*> others;
};

// What the dictionaries decide, written down: "налоговый" is a word of its
// own (its lemma differs from "налог"), as is "налогообложение". Uzbek
// suffixes append to the word as typed, and every longer word that begins
// with it counts ("китобат" too: no Debian library tells Uzbek lemmas).
const FormCase FormCases[] = {
    {"налог",
     Russian,
     {"налога", "налогов", "налогом", "налоги", "налогах"},
     {"налоговый", "налоговая", "налогообложение", "налет"}},
    {"налогов", Russian, {"налог", "налогами"}, {"налоговый"}},
    // The stemmer cuts the verb "договориться" (its own lemma) to "договор" as well.
    {"договор", Russian, {"договора", "договоров", "договоре", "договориться"}, {"договорный"}},
    {"аренды", Russian, {"аренда", "аренду", "арендой"}, {"арендатор", "арендный"}},
    {"кодекс", Russian, {"кодекса", "кодексом", "кодексы"}, {"кодексный", "код"}},
    {"ёлка", Russian, {"ёлки", "елки", "елкой"}, {"ель"}},
    {"елка", Russian, {"ёлка", "ёлкой"}, {}},
    {"китоб", Uzbek, {"китоблар", "китобга", "китобни", "китобат"}, {"кит"}},
    {"kitob", Uzbek, {"kitoblar", "kitobga", "kitobning"}, {"kit", "kito"}},
    {"ва", Uzbek, {}, {"вазир"}}, // too short to have forms
};

TEST(WordForms, DictionaryDecisions) {
    auto forms = MakeDictionaryWordForms();
    for (const FormCase& c : FormCases) {
        for (const char* form : c.forms)
            EXPECT_TRUE(FindsForm(*forms, c.word, form, c.language)) << c.word << " -> " << form;
        for (const char* other : c.others)
            EXPECT_FALSE(FindsForm(*forms, c.word, other, c.language))
                << c.word << " -/-> " << other;
    }
}

// Without the dictionaries the stemmer alone decides: still no crash, and
// the regular forms are still found.
TEST(WordForms, MissingDictionaryFallsBackToTheStemmer) {
    auto forms = MakeDictionaryWordForms("/nonexistent/hunspell");
    EXPECT_TRUE(FindsForm(*forms, "налог", "налогов", Russian));
    EXPECT_TRUE(FindsForm(*forms, "договор", "договора", Russian));
    EXPECT_FALSE(FindsForm(*forms, "налог", "налоговый", Russian));
}

TEST(WordForms, OtherLanguagesHaveNoForms) {
    auto forms = MakeDictionaryWordForms();
    EXPECT_EQ(forms->Stem(Cp("НАЛОГ"), 2), "");
}

json TextDoc(int32_t id, const char* title, const char* text) {
    return Doc(id, title, std::string("{\\rtf1\\ansi\\ansicpg1251 ") + text + "}");
}

class FormsSearch : public ::testing::Test {
protected:
    FormsSearch() {
        json ru = FlatBase("Русская", {TextDoc(1, "Договор аренды", "налог"),
                                       TextDoc(2, "Договора аренды", "налога налогом"),
                                       TextDoc(3, "О налогах", "налоговый кодекс"),
                                       TextDoc(4, "Письмо", "налогообложение ёлки")});
        json uz = FlatBase("O'zbek", {TextDoc(20, "Kitob", "kitoblar китобга"),
                                      TextDoc(21, "Kitobat", "kitobat")});
        uz["language"] = 1;
        Pack(ru, folder.File("ru.phb"));
        Pack(uz, folder.File("uz.phb"));
        bases.AddBase(std::make_unique<TBase>(folder.File("ru.phb"), bases.RootNode()));
        bases.AddBase(std::make_unique<TBase>(folder.File("uz.phb"), bases.RootNode()));
        for (const auto& member : bases.Members())
            list.push_back(member.get());
    }

    std::vector<int32_t> Find(const char* text, bool whole, const char* title, IWordForms* forms) {
        TQuery q;
        q.text = Cp(text);
        q.textWhole = whole;
        q.title = Cp(title);
        q.titleWhole = whole;
        q.forms = forms;
        std::vector<int32_t> ids = RunQuery(q, list).ids.Items();
        std::sort(ids.begin(), ids.end()); // the result folder sorts them anyway
        return ids;
    }

    TempFolder folder;
    TTreeNodes tree{"TreeBase"};
    TKveloBases bases{tree.AddChild(nullptr, "root")};
    std::vector<TKveloBase*> list;
    std::unique_ptr<IWordForms> forms = MakeDictionaryWordForms();
};

TEST_F(FormsSearch, FormsAddToTheExactAndPrefixResults) {
    struct Case {
        const char* text;
        bool whole;
        const char* title;
        std::vector<int32_t> exact, withForms;
    };
    const Case cases[] = {
        {"налог", true, "", {1}, {1, 2}},
        {"налог", false, "", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"налогов", true, "", {}, {1, 2}},
        {"", true, "договор аренды", {1}, {1, 2}},
        {"", true, "договора аренды", {2}, {1, 2}},
        {"налогом", true, "договор", {}, {1, 2}},
        {"елка", true, "", {}, {4}},
        {"kitob", true, "", {}, {20, 21}},
        {"китоб", true, "", {}, {20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.text, c.whole, c.title, nullptr), c.exact) << c.text << c.title;
        EXPECT_EQ(Find(c.text, c.whole, c.title, forms.get()), c.withForms) << c.text << c.title;
    }
}

// The engine asks the interface it is given, per base language.
class RecordingForms : public IWordForms {
public:
    std::string Stem(const std::string& word, uint8_t language) override {
        languages.push_back(language);
        return word.substr(0, 3);
    }
    bool SameWord(const std::string&, const std::string& candidate, uint8_t) override {
        return candidate == Cp("НАЛОГОМ");
    }
    std::vector<uint8_t> languages;
};

TEST_F(FormsSearch, TheEngineKeepsOnlyWhatTheFormsAccept) {
    RecordingForms fake;
    EXPECT_EQ(Find("налоговый", true, "", &fake), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(fake.languages, (std::vector<uint8_t>{Russian, Uzbek}));
}

} // namespace
} // namespace kvelo::testing
