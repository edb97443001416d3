// Assembling the catalogue from a DATA folder: member order, groups,
// supplementary bases and their icons, term bases, the search-result base,
// and bad files that must not stop the rest.
#include "BaseFixture.h"

#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/FindBase.h"
#include "bases/LangBase.h"
#include "bases/NodeKinds.h"
#include "bases/QueryEngine.h"
#include "bases/UserBase.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"

namespace kvelo::testing {
namespace {

class CatalogueTest : public ::testing::Test {
protected:
    // Declared before data, which is initialized from dir.File("DATA").
    TempFolder dir;
    std::string data = dir.File("DATA");
    std::unique_ptr<TIniFile> settings;

    // Every helper writes into DATA, so the folder must exist before any test body runs.
    void SetUp() override { std::filesystem::create_directories(data); }

    std::string In(const std::string& name) { return data + "/" + name; }
    // Packs a flat base into DATA. With companion set, storage becomes "companion" and a base date
    // of 01.01.2010 is stored, which GetBaseDate returns later. modeB is written only when it is
    // zero or more.
    void Base(const std::string& name, const std::string& title, const std::vector<json>& docs,
              bool companion = false, int modeB = -1) {
        json m = FlatBase(title, docs);
        if (companion) {
            m["storage"] = "companion";
            m["baseDate"] = "01.01.2010";
        }
        if (modeB >= 0) m["modeB"] = modeB;
        Pack(m, In(name));
    }
    // Converts UTF-8 to cp1251 before writing, since the settings and info files are read in that
    // encoding.
    void Text(const std::string& path, const std::string& utf8) {
        const std::string bytes = cp1251::fromUtf8(utf8);
        WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Writes kvel.ini and reopens it. Tests that never call this leave settings empty, so Build
    // passes a null settings file.
    void Settings(const std::string& utf8) {
        Text(dir.File("kvel.ini"), utf8);
        settings = std::make_unique<TIniFile>(dir.File("kvel.ini"));
    }
    std::unique_ptr<Catalogue>
    Build(std::function<std::optional<int>(const std::string&)> icon = {}) {
        CatalogueOptions options;
        options.dataDir = data;
        options.programDir = dir.Path();
        options.settingsFile = settings.get();
        options.addBaseIcon = std::move(icon);
        return std::make_unique<Catalogue>(options);
    }
};

std::vector<std::string> Texts(const TTreeNode* node) {
    std::vector<std::string> texts;
    for (int i = 0; i < node->Count(); ++i)
        texts.push_back(node->Item(i)->Text());
    return texts;
}

// Uses each member's root text as its name, and "?" for a member without a root node.
std::vector<std::string> MemberNames(TKveloBases& bases) {
    std::vector<std::string> names;
    for (const auto& m : bases.Members())
        names.push_back(m->RootNode() ? m->RootNode()->Text() : "?");
    return names;
}

TEST_F(CatalogueTest, MembersComeInTheFixedOrder) {
    Base("main.phb", "Main", {Doc(1, "main one"), Doc(2, "main two")});
    Base("zzz.phb", "Second main", {Doc(99, "never")});
    Base("t2.kvl", "Tilda two", {Doc(20, "t20")}, true);
    Base("t1.kvl", "Tilda one", {Doc(10, "t10")}, true);
    Base("x.uzb", "Uzbek", {Doc(30, "u30")});
    Base("extra.buk", "Extra", {Doc(2, "extra two"), Doc(40, "extra")}, true, 42);
    Base("plain.buk", "Plain", {Doc(50, "plain")});
    Base("Словарь.trm", "Dictionary", {Doc(60, "term")});
    Base("b.trm", "Terms B", {Doc(61, "term b")});
    Base("a.trm", "Terms A", {Doc(62, "term a")});
    // Each LangBases entry gathers the files with that extension into one member named by the key.
    // ".none" matches no file, so it adds no member.
    Settings("[LangBases]\nTilda=.kvl\nУзб=.uzb\nNone=.none\n");

    auto catalogue = Build();
    TKveloBases& bases = catalogue->Bases();
    // The order is the main base, the language groups in settings order, the ".buk" bases, the
    // term bases, then resFind last. Term bases are members but are not placed under the catalogue
    // root.
    EXPECT_EQ(MemberNames(bases),
              (std::vector<std::string>{"Main", "Tilda", cp1251::fromUtf8("Узб"), "Extra", "Plain",
                                        "Dictionary", "Terms A", "Terms B", "resFind"}));
    TTreeNode* root = catalogue->Root();
    EXPECT_EQ(root, catalogue->TreeBase.GetFirstNode());
    EXPECT_EQ(root->Text(), "kvlBase");
    EXPECT_TRUE(root->Expanded());
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"Main", "Tilda", cp1251::fromUtf8("Узб"),
                                                     "Extra", "Plain"}));

    // Groups: sorted members, image 0 on every child.
    TTreeNode* tilda = root->Item(1);
    EXPECT_EQ(tilda->ImageIndex(), image::Base);
    // The group lists its members as "Tilda one", "Tilda two" even though t2.kvl was written
    // first.
    EXPECT_EQ(Texts(tilda), (std::vector<std::string>{"Tilda one", "Tilda two"}));
    ASSERT_TRUE(bases.SelectDoc(20));
    EXPECT_EQ(bases.GetTitle(), "t20");
    EXPECT_EQ(bases.GetBaseDate(), 0); // the collection has no date of its own
    // The member's date comes from the 01.01.2010 stored with its companion.
    EXPECT_EQ(bases.Members()[1]->GetBaseDate(), *EncodeDate(2010, 1, 1));

    // Supplementary bases: image 19 when rule 3 applies.
    EXPECT_EQ(root->Item(3)->ImageIndex(), image::Supplementary);
    EXPECT_EQ(root->Item(4)->ImageIndex(), image::Base);

    // Only the first "*.phb"; the earlier member answers for a shared identifier.
    EXPECT_FALSE(bases.SelectDoc(99));
    // Doc 2 exists in both Main and Extra; Main comes earlier and answers.
    ASSERT_TRUE(bases.SelectDoc(2));
    EXPECT_EQ(bases.GetTitle(), "main two");
    EXPECT_EQ(bases.Current(), bases.Members()[0].get());

    // Term bases under "Kvelo", the dictionary first.
    ASSERT_TRUE(catalogue->TermDictionaryPresent());
    TTreeNode* terms = catalogue->TreeTerm.GetFirstNode();
    EXPECT_EQ(terms->Text(), "Kvelo");
    EXPECT_EQ(terms->ImageIndex(), image::CatalogueRoot);
    EXPECT_EQ(Texts(terms), (std::vector<std::string>{"Dictionary", "Terms A", "Terms B"}));
    EXPECT_TRUE(terms->Expanded());
    EXPECT_EQ(Texts(terms->Item(0)), (std::vector<std::string>{"term"})); // read on expansion
    ASSERT_TRUE(bases.SelectDoc(62));
    EXPECT_EQ(bases.GetTitle(), "term a");

    // The search-result base.
    ASSERT_NE(catalogue->FindBase(), nullptr);
    EXPECT_EQ(catalogue->FindBase()->RootNode(), catalogue->TreeQuery.GetFirstNode());
    EXPECT_EQ(bases.Members().back().get(), catalogue->FindBase());
}

// Before expansion the node holds a single child. Expanding replaces it with the documents read
// from the base file.
TEST_F(CatalogueTest, ExpandingATreeNodeReadsItsFolderThroughTheOwner) {
    Base("main.phb", "Main", {Doc(1, "one"), Doc(2, "two")});
    auto catalogue = Build();
    TTreeNode* main = catalogue->Root()->Item(0);
    ASSERT_EQ(main->Count(), 1);
    main->Expand();
    EXPECT_EQ(Texts(main), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(main->Expanded());
    // GetNum gives the shared identifier stored with the expanded node.
    EXPECT_EQ(GetNum(catalogue->Bases(), main->Item(1)), 2);
    // The shared identifier resolves through the catalogue to the node.
    EXPECT_EQ(catalogue->Bases().LocateNode(2), main->Item(1));
}

// Each of these files fails differently: a short header, 600 bytes of 'x', an empty file, a mode
// not accepted for ".kvl", a missing companion, and a folder bearing a base extension.
TEST_F(CatalogueTest, BadFilesAreLeftOutAndTheRestStays) {
    WriteBytes(In("broken.buk"), {'S', 'G', 'K', '1', 0, 1});
    WriteBytes(In("magic.buk"), std::vector<uint8_t>(600, 'x'));
    WriteBytes(In("empty.kvl"), {});
    Base("good.kvl", "Good", {Doc(3, "three")}, true);
    Base("selfcontained.kvl", "Never", {Doc(4, "four")}); // mode 0 is not accepted for ".kvl"
    Base("nocompanion.kvl", "Lost", {Doc(5, "five")}, true);
    // Pack wrote a companion file beside the base; removing it leaves the base unopenable.
    std::filesystem::remove(In("nocompanion.dcm"));
    Base("ok.buk", "Ok", {Doc(6, "six")});
    std::filesystem::create_directories(In("folder.buk"));
    Settings("[LangBases]\nGroup=.kvl\n");

    auto catalogue = Build();
    EXPECT_EQ(MemberNames(catalogue->Bases()),
              (std::vector<std::string>{"Group", "Ok", "resFind"}));
    EXPECT_EQ(Texts(catalogue->Root()->Item(0)), (std::vector<std::string>{"Good"}));
    EXPECT_TRUE(catalogue->Bases().SelectDoc(3));
    EXPECT_TRUE(catalogue->Bases().SelectDoc(6));
    EXPECT_FALSE(catalogue->Bases().SelectDoc(4));
    // No ".trm" file is present, so no term tree is built.
    EXPECT_FALSE(catalogue->TermDictionaryPresent());
    EXPECT_EQ(catalogue->TreeTerm.Count(), 0);
}

// Main-base files are tried in name order until one opens. Each failure before it is recorded with
// its reason, and later files are neither opened nor listed.
TEST_F(CatalogueTest, FirstMainBaseThatOpensIsTakenAndTheSkippedOnesAreListed) {
    WriteBytes(In("a-empty.phb"), {});
    WriteBytes(In("b-damaged.phb"), std::vector<uint8_t>(600, 'x'));
    Base("c-mode.phb", "Unreadable mode", {Doc(8, "eight")}, false, 1);
    Base("d-real.phb", "Real", {Doc(1, "one")});
    Base("e-later.phb", "Later", {Doc(2, "two")});

    auto catalogue = Build();
    EXPECT_EQ(MemberNames(catalogue->Bases()), (std::vector<std::string>{"Real", "resFind"}));
    EXPECT_TRUE(catalogue->Bases().SelectDoc(1));
    const auto& skipped = catalogue->SkippedFiles();
    ASSERT_EQ(skipped.size(), 3u);
    const char* names[] = {"a-empty.phb", "b-damaged.phb", "c-mode.phb"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(skipped[i].fileName, names[i]);
        EXPECT_FALSE(skipped[i].reason.empty()) << names[i];
    }
}

// The key packed into the base must be found under [CompanionKeys] by the companion's file name.
// "KEYED.DCM" in upper case still matches keyed's companion, while an entry for another file
// leaves the document unreadable.
TEST_F(CatalogueTest, ScrambledCompanionTakesItsKeyFromTheSettings) {
    json m = FlatBase("Keyed", {Doc(7, "seven")});
    m["storage"] = "companion";
    m["baseDate"] = "01.01.2010";
    m["companionKey"] = 31337;
    Pack(m, In("keyed.kvl"));
    Settings("[LangBases]\nG=.kvl\n[CompanionKeys]\nKEYED.DCM=31337\n");
    auto catalogue = Build();
    ASSERT_TRUE(catalogue->Bases().SelectDoc(7));
    auto body = catalogue->Bases().GetDocStream();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Size(), 12);

    Settings("[LangBases]\nG=.kvl\n[CompanionKeys]\nother.dcm=31337\n");
    EXPECT_FALSE(Build()->Bases().SelectDoc(7));
}

TEST_F(CatalogueTest, SupplementaryIconIsRecordedAndSetWhenAccepted) {
    Base("extra.buk", "Extra", {Doc(1, "one")}, true, 42);
    Base("plain.buk", "Plain", {Doc(2, "two")});
    // Инфо.ini in DATA names an icon file per base under [ReclBases]; only extra.bmp exists.
    Text(In("Инфо.ini"), "[ReclBases]\nextra=extra.bmp\nplain=missing.bmp\n");
    WriteBytes(In("extra.bmp"), {'B', 'M'});

    std::vector<std::string> offered;
    auto catalogue = Build([&](const std::string& path) -> std::optional<int> {
        offered.push_back(path);
        return 40;
    });
    // Only the existing extra.bmp is passed to the callback.
    EXPECT_EQ(offered, (std::vector<std::string>{In("extra.bmp")}));
    // Members()[0] is Extra because there is no main base.
    auto* extra = static_cast<TBase*>(catalogue->Bases().Members()[0].get());
    EXPECT_EQ(extra->IconPath(), In("extra.bmp"));
    TTreeNode* node = extra->RootNode();
    // An accepted index is used for both image and selected image, and the supplementary image
    // moves to the overlay.
    EXPECT_EQ(node->ImageIndex(), 40);
    EXPECT_EQ(node->SelectedIndex(), 40);
    EXPECT_EQ(node->OverlayIndex(), image::Supplementary);
    // Plain got no icon and keeps the ordinary base image.
    EXPECT_EQ(catalogue->Root()->Item(1)->ImageIndex(), image::Base);

    // Refused by the image list (or no GUI): the ordinary image stays.
    auto refused = Build([](const std::string&) { return std::nullopt; });
    EXPECT_EQ(refused->Root()->Item(0)->ImageIndex(), image::Supplementary);
    EXPECT_EQ(refused->Root()->Item(0)->OverlayIndex(), -1);
}

TEST_F(CatalogueTest, TermEntriesComeInCollationOrderNotFileOrder) {
    // File order and byte order would both give "Ёж Банк Яблоко арбуз".
    Base("Словарь.trm", "Dictionary",
         {Doc(1, "Яблоко"), Doc(2, "арбуз"), Doc(3, "Ёж"), Doc(4, "Банк")});
    Base("main.phb", "Main", {Doc(11, "b"), Doc(12, "a")});
    auto catalogue = Build();
    TTreeNode* dictionary = catalogue->TreeTerm.GetFirstNode()->GetFirstChild();
    // Expanding through the collection is what reads the dictionary's entries into the node.
    catalogue->Bases().ExpandNode(dictionary);
    EXPECT_EQ(Texts(dictionary),
              (std::vector<std::string>{cp1251::fromUtf8("арбуз"), cp1251::fromUtf8("Банк"),
                                        cp1251::fromUtf8("Ёж"), cp1251::fromUtf8("Яблоко")}));
    TTreeNode* main = catalogue->Root()->Item(0);
    catalogue->Bases().ExpandNode(main);
    EXPECT_EQ(Texts(main), (std::vector<std::string>{"b", "a"})) << "other bases keep file order";
}

// Without Словарь.trm no term base loads at all, so other.trm's document cannot be selected
// either.
TEST_F(CatalogueTest, TermTreeNeedsTheDictionaryFile) {
    Base("other.trm", "Other", {Doc(1, "one")});
    auto without = Build();
    EXPECT_FALSE(without->TermDictionaryPresent());
    EXPECT_EQ(without->TreeTerm.Count(), 0);
    EXPECT_FALSE(without->Bases().SelectDoc(1));

    // Ten zero bytes are not a valid base, which counts the same as a missing dictionary.
    WriteBytes(In("Словарь.trm"), std::vector<uint8_t>(10, 0));
    auto invalid = Build();
    EXPECT_FALSE(invalid->TermDictionaryPresent());
    EXPECT_FALSE(invalid->Bases().SelectDoc(1));
}

// With no files at all, the collection still holds the search-result base, and the catalogue root
// has no children.
TEST_F(CatalogueTest, EmptyDataFolderStillHasRootAndSearchBase) {
    auto catalogue = Build();
    EXPECT_EQ(catalogue->Root()->Count(), 0);
    EXPECT_EQ(catalogue->Bases().Members().size(), 1u);
    EXPECT_FALSE(catalogue->Bases().SelectDoc(1));
    TTreeNode* queryRoot = catalogue->TreeQuery.GetFirstNode();
    // The query tree's root resolves to the search-result base as its owner.
    EXPECT_EQ(catalogue->Bases().FindOwner(queryRoot, -1), catalogue->FindBase());
}

// With a user folder: the user base after the term bases under the
// catalogue root, the bookmark base last with its root in TreeBook, and the
// global search reaching the user's documents.
TEST_F(CatalogueTest, UserFolderAddsTheUserBaseAndTheBookmarkBase) {
    Base("main.phb", "Main", {Doc(1, "main one")});
    Base("Словарь.trm", "Dictionary", {Doc(60, "term")});
    const std::string user = dir.File("user/");
    std::filesystem::create_directories(user);
    {
        // The seed base is built in its own scope with its own tree, so it is saved and destroyed
        // before the catalogue reads the folder.
        TTreeNodes tree;
        TUserBase seed(user, tree.AddChild(nullptr, "c"), "seed");
        TTreeNode* doc = tree.AddChild(seed.RootNode(), "Own decree");
        doc->SetImageIndex(image::Document);
        auto record = TUserDocInfo::New();
        // NewDocId hands out the first user identifier, which the query below finds as 10000000.
        record->DocId = seed.NewDocId();
        doc->SetObject(std::move(record));
        seed.SaveTree(seed.RootNode());
    }
    CatalogueOptions options;
    options.dataDir = data;
    options.userDir = user;
    // The lookup returns keys unchanged, so the bookmark root is named "usrBook".
    options.messages = [](std::string_view key) { return std::string(key); };
    Catalogue catalogue(options);
    TKveloBases& bases = catalogue.Bases();
    // The user base follows the term bases, the search-result base follows it, and the bookmark
    // base comes last.
    EXPECT_EQ(MemberNames(bases),
              (std::vector<std::string>{"Main", "Dictionary", "seed", "resFind", "usrBook"}));
    ASSERT_NE(catalogue.UserBase(), nullptr);
    ASSERT_NE(catalogue.BookBase(), nullptr);
    EXPECT_EQ(catalogue.UserBase()->RootNode()->Parent(), catalogue.Root());
    EXPECT_EQ(catalogue.BookBase()->RootNode(), catalogue.TreeBook.GetFirstNode());
    EXPECT_EQ(bases.Members().back().get(), catalogue.BookBase());

    TQuery query;
    query.title = "DECR";
    // "DECR" matches "Own decree" despite the case difference, and the user document is the only
    // hit.
    EXPECT_EQ(RunQuery(query, {&bases}).ids.Items(), (std::vector<int32_t>{10000000}));
    ASSERT_TRUE(bases.SelectDoc(10000000));
    EXPECT_EQ(bases.GetTitle(), "Own decree");
}

TEST_F(CatalogueTest, DamagedUserTreeFileDoesNotStopTheCatalogue) {
    Base("main.phb", "Main", {Doc(1, "main one")});
    const std::string user = dir.File("user/");
    std::filesystem::create_directories(user);
    // A user tree file that loads only in part must not stop the catalogue.
    WriteBytes(user + "USERDOC.KVL", {0x10, 0, 0x98, 0, 1, 0, 0, 0, 2, 0, 0, 0});
    CatalogueOptions options;
    options.dataDir = data;
    options.userDir = user;
    Catalogue catalogue(options);
    EXPECT_EQ(MemberNames(catalogue.Bases()),
              (std::vector<std::string>{"Main", "usrBase", "resFind", "usrBook"}));
    ASSERT_NE(catalogue.UserBase(), nullptr);
    EXPECT_EQ(catalogue.UserBase()->LoadReport().outcome, UserBaseLoadReport::Outcome::Partial);
    EXPECT_FALSE(catalogue.UserBase()->LoadReport().message.empty());
}

TEST_F(CatalogueTest, NewUserBaseGetsTheLocalizedRootName) {
    CatalogueOptions options;
    options.dataDir = data;
    // The "fresh/" folder is not created beforehand; the catalogue still gives a user base, with
    // an empty-root image.
    options.userDir = dir.File("fresh/");
    options.messages = [](std::string_view key) { return "text of " + std::string(key); };
    Catalogue catalogue(options);
    ASSERT_NE(catalogue.UserBase(), nullptr);
    EXPECT_EQ(catalogue.UserBase()->RootNode()->Text(), "text of usrBase");
    EXPECT_EQ(catalogue.UserBase()->RootNode()->ImageIndex(), image::EmptyUserRoot);
    EXPECT_EQ(catalogue.BookBase()->RootNode()->Text(), "text of usrBook");
}

// The catalogue's texts come from the lookup it is given (the process's
// language file is not asked: it has no such keys here).
TEST_F(CatalogueTest, TextsComeFromTheGivenMessageLookup) {
    Base("main.phb", "Main", {Doc(1, "main one")});
    CatalogueOptions options;
    options.dataDir = data;
    options.messages = [](std::string_view key) { return "text of " + std::string(key); };
    Catalogue catalogue(options);
    EXPECT_EQ(catalogue.Root()->Text(), "text of kvlBase");
    EXPECT_EQ(catalogue.TreeQuery.GetFirstNode()->Text(), "text of resFind");

    BaseOpenOptions baseOptions;
    // The same lookup passed to a single TBase supplies the text of its errors.
    baseOptions.messages = options.messages;
    const std::string notABase = dir.File("not-a-base.phb");
    Text(notABase,
         "not a base file at all, but long enough to hold a header" + std::string(600, ' '));
    try {
        // Opening it throws EBaseError, whose Key is the message key and whose what() is the text
        // the lookup returns for that key.
        TBase base(notABase, catalogue.Root(), baseOptions);
        FAIL() << "opened";
    } catch (const EBaseError& e) {
        EXPECT_EQ(e.Key(), "errBase");
        EXPECT_STREQ(e.what(), "text of errBase");
    }
}

} // namespace
} // namespace kvelo::testing
