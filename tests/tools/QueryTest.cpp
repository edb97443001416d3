// kvelo-query run as a program on a small program folder built in the test:
// a main base, a "LangBases" group with a scrambled companion-file base, and
// a kvel.ini naming the group and the companion key.
#include "PackFixture.h"
#include "RunTool.h"

#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "bases/QueryEngine.h"
#include "bases/UserBase.h"
#include "bases/WordForms.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using kvelo::testing::TempDir;
using nlohmann::json;

namespace {

using kvelo::testing::readFile;
using kvelo::testing::RunResult;
using kvelo::testing::writeFile;

// Fixture for the tests: each test gets a fresh temporary folder holding the program folder `root`
// and an empty home folder. run() starts the query executable on `root` through the shell and
// returns its output, error text and exit code.
class QueryTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from `dir`, so `dir` must stay declared above it: members are initialised in
    // declaration order.
    std::string root = dir.File("program");

    // Builds the program folder again for every test, so a test may add bases or files without
    // affecting the others.
    void SetUp() override {
        // Bases go in DATA, the same folder engineIds() hands the catalogue as its data directory.
        std::filesystem::create_directories(root + "/DATA");
        // Only home is created. ReadingCreatesNoUserOrConfigurationFolder checks that it stays
        // empty and that config never appears.
        std::filesystem::create_directories(dir.File("home"));
        // Main base: folder "Законы" holding doc 11, plus doc 12 at the top level. Doc 12 has raw
        // bytes instead of RTF text, is marked excluded and has no date. Doc 11 has no "excluded"
        // flag.
        kvelo::pack::PackBase(json::parse(R"({
          "name": "Главная", "tree": [
            {"folder": "Законы", "children": [{"doc": 11}]},
            {"doc": 12}],
          "documents": [
            {"id": 11, "title": "Закон", "date": "30.08.1996", "text": "{\\rtf1 закон}"},
            {"id": 12, "title": "Герб", "bytes_base64": "iVBORw0KGgo=", "excluded": true}]
        })"),
                              dir.Path(), root + "/DATA/main.phb");
        // Companion-storage base with a scramble key and companionKey 4242. Its ".kvl" extension
        // is what kvel.ini assigns to the "Переводы" group.
        kvelo::pack::PackBase(json::parse(R"({
          "name": "Tarjima", "language": 1, "storage": "companion", "baseDate": "01.02.2024",
          "scrambleKey": 77, "companionKey": 4242,
          "tree": [{"doc": 21}],
          "documents": [{"id": 21, "title": "Qonun", "text": "{\\rtf1 qonun}",
                         "comment": "NB izoh"}]
        })"),
                              dir.Path(), root + "/DATA/tarjima.kvl");
        // kvel.ini is written in CP1251. [LangBases] maps ".kvl" files to the group, and
        // [CompanionKeys] gives tarjima.dcm the same 4242 it was packed with; without that key the
        // group's base could not be read.
        writeFile(root + "/kvel.ini",
                  kvelo::cp1251::fromUtf8("[LangBases]\nПереводы=.kvl\n[CompanionKeys]\n"
                                          "tarjima.dcm=4242\n"));
    }

    // `args` is pasted into the command unquoted, so a test can pass several words and its own
    // quoted paths. stderr is sent to a file that runShell reads back into the result.
    RunResult run(const std::string& args) {
        const std::string errPath = dir.File("stderr.txt");
        // Both XDG variables point into the temporary folder, so the tool never reads or writes
        // the real user's data or configuration.
        const std::string command = "XDG_DATA_HOME='" + dir.File("home") +
                                    "' XDG_CONFIG_HOME='" + dir.File("config") +
                                    "' '" KVELO_QUERY_EXE "' --root '" + root + "' " + args +
                                    " 2>'" + errPath + "'";
        return kvelo::testing::runShell(command, errPath);
    }
};

// Bases come back in catalogue order as tab-separated lines. The date column shows "-" for
// main.phb, which was packed without a baseDate, and 01.02.2024 for tarjima.kvl.
TEST_F(QueryTest, BasesListsEveryBaseFileInCatalogueOrder) {
    const RunResult r = run("bases");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "main.phb\tГлавная\tself-contained\t2\t2\t-\t0\n"
                     "tarjima.kvl\tTarjima\tcompanion\t1\t1\t01.02.2024\t1\n");
}

// Without --expand-all only the top level is listed. It has three children: the main base, the
// "Переводы" group from kvel.ini, and the user's documents node, which appears even though no user
// folder exists.
TEST_F(QueryTest, TreeJsonShowsUnreadFoldersWithoutChildren) {
    const RunResult r = run("tree --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // This local `root` holds the parsed JSON and shadows the fixture's folder path.
    const json root = json::parse(r.out);
    ASSERT_EQ(root["children"].size(), 3u);
    const json& main = root["children"][0];
    EXPECT_EQ(main["text"], "Главная");
    EXPECT_EQ(main["image"], 0);
    EXPECT_FALSE(main.contains("children")) << "not expanded yet";
    EXPECT_EQ(root["children"][1]["text"], "Переводы");
    EXPECT_EQ(root["children"][2]["image"], 9) << "the user's own documents, new and empty";
}

// --expand-all also opens the group's base. Reaching doc 21 proves the scramble key and companion
// key from SetUp were applied.
TEST_F(QueryTest, TreeExpandAllReadsEveryFolder) {
    const RunResult r = run("tree --expand-all --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json main = json::parse(r.out)["children"][0];
    ASSERT_EQ(main["children"].size(), 2u);
    const json& laws = main["children"][0];
    EXPECT_EQ(laws["text"], "Законы");
    EXPECT_EQ(laws["image"], 1);
    EXPECT_EQ(laws["selected"], 2);
    // Folder nodes carry images but no "id". Only document nodes have one, as doc 11 below does.
    EXPECT_FALSE(laws.contains("id"));
    ASSERT_EQ(laws["children"].size(), 1u);
    EXPECT_EQ(laws["children"][0]["id"], 11);
    EXPECT_EQ(main["children"][1]["image"], 18);
    const json group = json::parse(r.out)["children"][1];
    EXPECT_EQ(group["children"][0]["children"][0]["id"], 21) << "scrambled companion base read";
}

// info finds a record by id in whichever base holds it. "base" names that file, and "kind" follows
// the body: RTF text for 21 and 11, the packed bytes for 12.
TEST_F(QueryTest, InfoReportsRecordFieldsKindAndOwner) {
    RunResult r = run("info 21 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json info = json::parse(r.out);
    EXPECT_EQ(info["title"], "Qonun");
    EXPECT_EQ(info["comment"], "NB izoh");
    EXPECT_EQ(info["changeDate"], "-"); // base records hold no change date
    EXPECT_EQ(info["kind"], ".rtf");
    EXPECT_EQ(info["base"], "tarjima.kvl");
    EXPECT_EQ(info["excluded"], false);

    r = run("info 12 --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    info = json::parse(r.out);
    EXPECT_EQ(info["kind"], ".png");
    EXPECT_EQ(info["excluded"], true);
    EXPECT_EQ(info["base"], "main.phb");

    // Without --json, info prints "key: value" lines. The date appears as it was packed.
    r = run("info 11");
    EXPECT_NE(r.out.find("date: 30.08.1996\n"), std::string::npos) << r.out;
}

// cat writes the inflated body bytes unchanged, which are CP1251. So the expected text is
// converted from the UTF-8 literal rather than compared with it.
TEST_F(QueryTest, CatWritesTheInflatedBodyBytes) {
    const RunResult r = run("cat 11");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kvelo::cp1251::fromUtf8("{\\rtf1 закон}"));
}

// Every bad call must exit with 1, put a message containing the expected text on stderr, and leave
// stdout empty.
TEST_F(QueryTest, BadArgumentsExitWithOneAndAMessage) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"info 999", "unknown document id: 999"},
        {"cat 999", "unknown document id: 999"},
        {"info abc", "not a document id"},
        {"cat", "a document id is needed"},
        {"tree --wide", "unknown argument"},
        {"frobnicate", "unknown command"},
        {"", "no command"},
    };
    // The "" case runs the tool with only --root, which must be reported as "no command".
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

// The ids of a result folder the engine builds in this process from the same folder.
std::vector<int> engineIds(const std::string& root, const kvelo::TQuery& query,
                           bool onlyFirstBase = false) {
    // Builds the same catalogue in this process from the same kvel.ini, DATA and program folder.
    // The expected ids come from the library the tool uses, not from a hand-written list.
    kvelo::TIniFile settings(root + "/kvel.ini");
    kvelo::CatalogueOptions options;
    options.dataDir = root + "/DATA/";
    options.programDir = root + "/";
    options.settingsFile = &settings;
    kvelo::Catalogue catalogue(options);
    std::vector<kvelo::TKveloBase*> bases;
    for (const kvelo::TBaseName& entry : kvelo::SearchableBases(catalogue.Bases()))
        bases.push_back(entry.base);
    // Keeping only the first searchable base stands for "--base main.phb". That holds only while
    // main.phb is first in catalogue order, as the bases test checks.
    if (onlyFirstBase) bases.resize(1);
    const kvelo::TQueryResult result = kvelo::RunQuery(query, bases);
    // An empty excluded list goes to AddFolder, so every hit becomes a node.
    kvelo::TIdList excluded;
    kvelo::TTreeNodes tree;
    kvelo::TSearchResults results(tree.AddChild(nullptr, "root"));
    // The hits are laid out as a result folder, so the item order below is the order the tool's
    // find output must follow.
    kvelo::TTreeNode* folder = results.AddFolder(catalogue.Bases(), result.ids, excluded, "%d");
    std::vector<int> ids;
    for (int i = 0; i < folder->Count(); ++i)
        ids.push_back(kvelo::NodeRecord(folder->Item(i))->DocId);
    return ids;
}

// Reads find --json output as an array of objects and keeps their "id" values in order. A missing
// or non-numeric id makes get<int> throw.
std::vector<int> idsOf(const std::string& jsonText) {
    std::vector<int> ids;
    for (const json& entry : json::parse(jsonText))
        ids.push_back(entry["id"].get<int>());
    return ids;
}

// Each case pairs a find command line with the TQuery it should mean. The tool and the engine must
// return the same ids in the same order.
TEST_F(QueryTest, FindGivesTheEnginesIdsInFolderOrder) {
    struct Case {
        const char* args;
        kvelo::TQuery query;
        bool onlyFirstBase;
    };
    // Starts from a default TQuery and applies one change, so each case sets only the fields its
    // flags name.
    auto with = [](auto change) {
        kvelo::TQuery q;
        change(q);
        return q;
    };
    const Case cases[] = {
        {"--text закон", with([](kvelo::TQuery& q) { q.text = kvelo::cp1251::fromUtf8("закон"); }),
         false},
        {"--title q", with([](kvelo::TQuery& q) { q.title = "q"; }), false},
        {"--title q --base main.phb", with([](kvelo::TQuery& q) { q.title = "q"; }), true},
        {"--text законы --whole", with([](kvelo::TQuery& q) {
             q.text = kvelo::cp1251::fromUtf8("законы");
             q.textWhole = true;
         }),
         false},
        {"--text законы --whole --forms", with([](kvelo::TQuery& q) {
             q.text = kvelo::cp1251::fromUtf8("законы");
             q.textWhole = true;
             // --forms adds the default word forms to a whole-word text search.
             q.forms = &kvelo::DefaultWordForms();
         }),
         false},
        {"--valid", with([](kvelo::TQuery& q) { q.validity = kvelo::TValidity::InForce; }), false},
        {"--invalid", with([](kvelo::TQuery& q) { q.validity = kvelo::TValidity::NotInForce; }),
         false},
        {"--date 01.01.1990 31.12.1999", with([](kvelo::TQuery& q) {
             // "--date A B" becomes a Period condition. A day.month.year argument corresponds to
             // EncodeDate(year, month, day).
             q.date = kvelo::TDateCondition::Period;
             q.from = *kvelo::EncodeDate(1990, 1, 1);
             q.to = *kvelo::EncodeDate(1999, 12, 31);
         }),
         false},
    };
    for (const Case& c : cases) {
        const RunResult r = run(std::string("find --json ") + c.args);
        ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
        EXPECT_EQ(idsOf(r.out), engineIds(root, c.query, c.onlyFirstBase)) << c.args;
    }
    // The forms case finds what the exact one misses.
    EXPECT_EQ(idsOf(run("find --json --text законы --whole --forms").out), std::vector<int>{11});
}

// A read-only tool: it restores no companion from DataCopy (that would
// change the program folder) and names the base files it left out; an empty
// ".phb" before the real one does not hide it.
TEST_F(QueryTest, ProgramFolderStaysUnchangedAndSkippedBasesAreNamed) {
    // An empty file sorting before main.phb. The tool must name it on stderr as skipped, yet still
    // list main.phb first.
    writeFile(root + "/DATA/a.phb", "");
    kvelo::pack::PackBase(json::parse(R"({"name": "Extra", "storage": "companion",
        "baseDate": "01.01.2010", "tree": [{"doc": 31}],
        "documents": [{"id": 31, "title": "Extra", "text": "{\\rtf1 x}"}]})"),
                          dir.Path(), root + "/DATA/extra.buk");
    // The companion in DATA is damaged while a good copy sits in DataCopy. A read-only run must
    // neither restore it nor list extra.buk.
    const std::string companion = root + "/DATA/extra.dcm";
    const std::string good = readFile(companion);
    std::string stale = good;
    stale.replace(288, 8, 8, '\0'); // BaseDate 0: damaged
    writeFile(companion, stale);
    std::filesystem::create_directories(root + "/DataCopy");
    writeFile(root + "/DataCopy/extra.dcm", good);

    const RunResult r = run("bases");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("main.phb\t", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("extra.buk"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("a.phb"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("extra.buk"), std::string::npos) << r.err;
    // The damaged bytes are still in place after the run, so nothing was copied over them.
    EXPECT_EQ(readFile(companion), stale);
}

// Plain find prints one tab-separated line per hit: id, date ("-" when none), title. With
// --invalid only doc 12 matches.
TEST_F(QueryTest, FindLinesAndEmptyResults) {
    RunResult r = run("find --invalid");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "12\t-\tГерб\n");
    // find with no condition is not an error: exit 0, no output, and the "noReqizit" message key
    // on stderr. A search with no hits reports "noFind" the same way.
    r = run("find");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "noReqizit\n"); // no language file: the key itself
    r = run("find --text нет");
    EXPECT_EQ(r.err, "noFind\n");
    // --whole with only a date condition and no text is refused with exit 1.
    EXPECT_EQ(run("find --date 1.1.2000 --whole").exitCode, 1);
}

// The JSON list is written by hand in one piece: it must stay byte for byte
// what the JSON library writes, escapes included.
TEST_F(QueryTest, FindJsonIsWhatTheJsonLibraryWrites) {
    // Titles with a quote, a backslash and a tab exercise every escape the hand-written list must
    // produce. Doc 32 has no date.
    kvelo::pack::PackBase(json::parse(R"({
      "name": "Escapes", "storage": "companion", "baseDate": "01.01.2010",
      "tree": [{"doc": 31}, {"doc": 32}],
      "documents": [
        {"id": 31, "title": "say \"q\" \\ back\tslash", "date": "02.01.2001",
         "text": "{\\rtf1 x}"},
        {"id": 32, "title": "q plain", "text": "{\\rtf1 x}"}]
    })"),
                          dir.Path(), root + "/DATA/escapes.buk");
    for (const char* args : {"--title q", "--title Закон", "--invalid"}) {
        const RunResult r = run(std::string("find --json ") + args);
        ASSERT_EQ(r.exitCode, 0) << args << ": " << r.err;
        // Reparsing with ordered_json keeps key order, and dump(2) plus a newline is the exact
        // expected text. Any difference in escaping, spacing or key order fails.
        EXPECT_EQ(r.out, nlohmann::ordered_json::parse(r.out).dump(2) + "\n") << args;
    }
    const json found = json::parse(run("find --json --title q").out);
    ASSERT_EQ(found.size(), 3u); // with "Qonun" of the group
    EXPECT_EQ(found[0]["title"], "say \"q\" \\ back\tslash");
    EXPECT_EQ(found[0]["date"], "02.01.2001");
    EXPECT_EQ(found[2]["title"], "q plain");
    // Doc 32 was packed without a date, so the list shows "-".
    EXPECT_EQ(found[2]["date"], "-");
}

// ---- the user's documents ---------------------------------------------------

// A user folder written by the program's own user base and bookmark store.
void writeUserFolder(const std::string& folder) {
    using namespace kvelo;
    // Builds a user folder: a "Письма" folder with two documents, both numbered "7-A" and dated
    // 17.05.2024, and a bookmark store with one mark to 10000001. The user tests expect the ids
    // 10000000 and 10000001. The first body's HYPERLINK field names 10000001, the second document,
    // which gives the import one link to renumber.
    TTreeNodes tree, bookTree;
    TUserBase user(folder, tree.AddChild(nullptr, "c"), cp1251::fromUtf8("Мои документы"));
    TTreeNode* letters = tree.AddChild(user.RootNode(), cp1251::fromUtf8("Письма"));
    letters->SetImageIndex(image::Folder);
    letters->SetSelectedIndex(image::FolderOpen);
    letters->SetObject(std::make_unique<TUserDocInfo>());
    const std::pair<const char*, std::string> documents[] = {
        {"Письмо", "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"10000001\" }{\\fldrslt memo}}}"},
        {"Записка", "{\\rtf1 memo}"}};
    for (const auto& [title, body] : documents) {
        TTreeNode* node = tree.AddChild(letters, cp1251::fromUtf8(title));
        node->SetImageIndex(image::Document);
        node->SetSelectedIndex(image::Document);
        auto record = std::make_unique<TUserDocInfo>();
        record->DocId = user.NewDocId();
        record->Number = "7-A";
        record->Date = *EncodeDate(2024, 5, 17);
        const int32_t id = record->DocId;
        node->SetObject(std::move(record));
        // The tree is saved and the new id selected before its body is written. ASSERT_TRUE in
        // this void helper returns on failure and leaves the folder half written.
        user.SaveTree(user.RootNode());
        ASSERT_TRUE(user.SelectDoc(id));
        TMemoryStream stream(std::vector<uint8_t>(body.begin(), body.end()));
        user.SetDocStream(stream);
    }
    TBookBase book(bookTree, folder);
    TTreeNode* mark = bookTree.AddChild(book.RootNode(), "Memo");
    mark->SetImageIndex(image::Document);
    mark->SetSelectedIndex(image::Document);
    auto record = std::make_unique<TDocInfo>();
    record->DocId = 10000001;
    mark->SetObject(std::move(record));
    // The store is marked modified and then flushed. ASSERT_TRUE stops the helper if the flush
    // fails.
    book.SetModified();
    ASSERT_TRUE(book.Flush());
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    // Keys are paths with the `folder` prefix cut off by length. Directories map to "<folder>", so
    // a newly created empty directory also shows up as a change.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string().substr(folder.size())] =
            entry.is_regular_file() ? readFile(entry.path().string()) : "<folder>";
    return files;
}

// user --json prints the tree the program wrote. A document node adds id, number and date from its
// record to text and images.
TEST_F(QueryTest, UserAndBookmarksPrintTheTreesTheProgramWrote) {
    writeUserFolder(dir.File("user/"));
    RunResult r = run("--user-dir '" + dir.File("user") + "' user --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json root = json::parse(r.out);
    EXPECT_EQ(root["text"], "Мои документы");
    ASSERT_EQ(root["children"].size(), 1u);
    const json& letters = root["children"][0];
    EXPECT_EQ(letters["text"], "Письма");
    EXPECT_EQ(letters["image"], 1);
    EXPECT_EQ(letters["selected"], 2);
    EXPECT_FALSE(letters.contains("id"));
    ASSERT_EQ(letters["children"].size(), 2u);
    EXPECT_EQ(letters["children"][1], json::parse(R"({"text": "Записка", "image": 4,
        "selected": 4, "id": 10000001, "number": "7-A", "date": "17.05.2024"})"));

    // The text form indents two spaces per level and shows [image/selected], then #id, "N" with
    // the number, and the date for documents.
    r = run("--user-dir '" + dir.File("user") + "' user");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\n  Письма  [1/2]\n    Письмо  [4/4]  #10000000  N 7-A  17.05.2024\n"),
              std::string::npos)
        << r.out;

    r = run("--user-dir '" + dir.File("user") + "' bookmarks --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json marks = json::parse(r.out);
    EXPECT_EQ(marks["image"], 3);
    ASSERT_EQ(marks["children"].size(), 1u);
    EXPECT_EQ(marks["children"][0]["id"], 10000001);
    EXPECT_EQ(marks["children"][0]["text"], "Memo");
}

// Export must leave the user folder byte for byte unchanged. Importing into an empty folder must
// report 2 documents numbered from 10000000, 1 folder, 1 bookmark and 1 renumbered link, and give
// equal trees and bodies.
TEST_F(QueryTest, ExportThenImportIntoAnEmptyUserFolderGivesTheSameDocuments) {
    const std::string user = dir.File("user/"), copy = dir.File("copy/");
    writeUserFolder(user);
    const auto before = filesBelow(user);
    RunResult r = run("--user-dir '" + user + "' user export '" + dir.File("export") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesBelow(user), before) << "exporting changes nothing";
    r = run("--user-dir '" + copy + "' user import '" + dir.File("export") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "imported 2 documents (ids from 10000000), 1 folders, 1 bookmarks, "
                     "1 links renumbered\n");

    const json original = json::parse(run("--user-dir '" + user + "' user --json").out);
    const json imported = json::parse(run("--user-dir '" + copy + "' user --json").out);
    EXPECT_EQ(imported["children"], original["children"]);
    for (const char* body : {"/USERDOC/10000000", "/USERDOC/10000001"})
        EXPECT_EQ(readFile(copy + body), readFile(user + body)) << body;
    // Imported bookmarks are placed in a folder named "export", with the mark to 10000001 inside
    // it.
    const json marks = json::parse(run("--user-dir '" + copy + "' bookmarks --json").out);
    EXPECT_EQ(marks["children"][0]["text"], "export");
    EXPECT_EQ(marks["children"][0]["children"][0]["id"], 10000001);
}

TEST_F(QueryTest, AnImportOfADamagedExportChangesNothing) {
    const std::string user = dir.File("user/");
    writeUserFolder(user);
    ASSERT_EQ(run("--user-dir '" + user + "' user export '" + dir.File("export") + "'").exitCode,
              0);
    // The manifest entry for one document is redirected to a path outside the export. The import
    // must refuse it with exit 1 and change no file below the user folder.
    std::string manifest = readFile(dir.File("export/manifest.json"));
    const size_t file = manifest.find("Письма/Записка.rtf");
    ASSERT_NE(file, std::string::npos);
    manifest.replace(file, std::string("Письма/Записка.rtf").size(), "../../user/USERDOC.KVL");
    std::filesystem::remove(dir.File("export/manifest.json"));
    writeFile(dir.File("export/manifest.json"), manifest);
    const auto before = filesBelow(user);
    const RunResult r = run("--user-dir '" + user + "' user import '" + dir.File("export") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a path inside the export"), std::string::npos) << r.err;
    EXPECT_EQ(filesBelow(user), before);
}

// A query only reads: a damaged tree file is shown as far as it reads, and
// neither set aside nor replaced (the program does that when it starts).
TEST_F(QueryTest, ReadingADamagedUserTreeChangesNoFile) {
    const std::string user = dir.File("user/");
    writeUserFolder(user);
    // The tree file loses its last 7 bytes, its backup is removed, and a leftover interrupted-save
    // file is added. Every read command must still exit 0 and leave every file as it was.
    std::string tree = readFile(user + "USERDOC.KVL");
    tree.resize(tree.size() - 7);
    std::filesystem::remove(user + "USERDOC.KVL");
    writeFile(user + "USERDOC.KVL", tree);
    std::filesystem::remove(user + "USERDOC.BAK");
    writeFile(user + ".USERDOC.KVL.a1B2c3", "an interrupted save");
    const auto before = filesBelow(user);
    for (const char* command : {"user --json", "bookmarks", "find --title ПИСЬ"}) {
        const RunResult r = run("--user-dir '" + user + "' " + command);
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
        EXPECT_EQ(filesBelow(user), before) << command;
    }
}

TEST_F(QueryTest, ReadingCreatesNoUserOrConfigurationFolder) {
    // A user folder that does not exist reads as an empty tree and is not created.
    RunResult r = run("--user-dir '" + dir.File("none") + "' user --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["children"], json::array());
    EXPECT_FALSE(std::filesystem::exists(dir.File("none")));
    // These read commands must leave the home folder empty and must not create the configuration
    // folder.
    for (const char* command : {"bases", "user", "bookmarks --json", "tree --expand-all"}) {
        r = run(command);
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("home")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("config")));
}

} // namespace
