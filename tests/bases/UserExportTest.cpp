// Export of the user's documents to plain files and their import into a
// user base: the tree, the bodies and the links survive, a second import
// gets its own identifiers, and a damaged export changes nothing.
#include "BaseFixture.h"

#include "bases/BookBase.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "bases/UserExport.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kvelo {
namespace {

using testing::TempFolder;

// Tree titles, document numbers and bookmark names are stored in cp1251, so every Cyrillic literal
// passes through here before it reaches a node or record; describe converts back to UTF-8 for
// comparison.
std::string cp(const std::string& utf8) {
    return cp1251::fromUtf8(utf8);
}

// Builds an RTF field whose instruction is HYPERLINK with the target id in quotes, e.g. link(5,
// "x") gives {\field{\*\fldinst HYPERLINK "5" }{\fldrslt x}}; the renumbering test looks for the
// quoted id.
std::string link(int32_t id, const std::string& text) {
    return "{\\field{\\*\\fldinst HYPERLINK \"" + std::to_string(id) + "\" }{\\fldrslt " + text +
           "}}";
}

// A user folder with its base and bookmarks, opened as the program opens them.
struct UserFolder {
    // The members are declared in this order so that tree and bookTree already exist here. The
    // user base gets a root node "c" titled "Мои документы", and the bookmark base shares the same
    // folder. Constructing a second UserFolder on the same path reads back what the first one
    // saved.
    explicit UserFolder(std::string path) : folder(std::move(path)) {
        user =
            std::make_unique<TUserBase>(folder, tree.AddChild(nullptr, "c"), cp("Мои документы"));
        book = std::make_unique<TBookBase>(bookTree, folder);
    }

    TTreeNode* Root() const { return user->RootNode(); }

    // A folder carries an empty TUserDocInfo record and the folder icons. The tree is saved after
    // every change so a UserFolder reopened on the same path sees it.
    TTreeNode* AddFolder(TTreeNode* parent, const std::string& title) {
        TTreeNode* node = tree.AddChild(parent, cp(title));
        node->SetImageIndex(image::Folder);
        node->SetSelectedIndex(image::FolderOpen);
        node->SetObject(std::make_unique<TUserDocInfo>());
        user->SaveTree(Root());
        return node;
    }

    // The id comes from NewDocId, and the number and date are derived from it so they differ per
    // document. For example, the first id 10000000 gives number "№ 0" and day 1 of March. The tree
    // is saved before the document is selected and its body written through SetDocStream.
    int32_t AddDocument(TTreeNode* parent, const std::string& title, const std::string& body) {
        TTreeNode* node = tree.AddChild(parent, cp(title));
        node->SetImageIndex(image::Document);
        node->SetSelectedIndex(image::Document);
        auto record = std::make_unique<TUserDocInfo>();
        const int32_t id = record->DocId = user->NewDocId();
        record->Number = cp("№ ") + std::to_string(id % 100);
        record->Date = *EncodeDate(2024, 3, 1 + id % 20);
        node->SetObject(std::move(record));
        user->SaveTree(Root());
        EXPECT_TRUE(user->SelectDoc(id));
        TMemoryStream stream(std::vector<uint8_t>(body.begin(), body.end()));
        user->SetDocStream(stream);
        return id;
    }

    // A shortcut's record holds only the target's DocId; no body is written for it.
    void AddShortcut(TTreeNode* parent, int32_t target) {
        TTreeNode* node = tree.AddChild(parent, cp("Ярлык"));
        node->SetImageIndex(image::Shortcut);
        node->SetSelectedIndex(image::Shortcut);
        auto record = std::make_unique<TUserDocInfo>();
        record->DocId = target;
        node->SetObject(std::move(record));
        user->SaveTree(Root());
    }

    // Bookmarks live in the separate book tree with a plain TDocInfo record; SetModified followed
    // by Flush puts them on disk.
    void AddBookmark(TTreeNode* parent, const std::string& title, int32_t id) {
        TTreeNode* node = bookTree.AddChild(parent, cp(title));
        node->SetImageIndex(image::Document);
        node->SetSelectedIndex(image::Document);
        auto record = std::make_unique<TDocInfo>();
        record->DocId = id;
        node->SetObject(std::move(record));
        book->SetModified();
        book->Flush();
    }

    // Reads the raw body file for an id, so bodies in different bases can be compared byte for
    // byte by identifier.
    std::string Body(int32_t id) const {
        const std::vector<uint8_t> bytes = ReadWholeFile(user->DocFilePath(id));
        return {bytes.begin(), bytes.end()};
    }

    std::string folder;
    TTreeNodes tree{"TreeBase"};
    TTreeNodes bookTree{"TreeBook"};
    // Declared after the two trees, so the bases are destroyed before the nodes they were built
    // on.
    std::unique_ptr<TUserBase> user;
    std::unique_ptr<TBookBase> book;
};

// Every node below `node` in tree order as "text|image|id|number|date".
std::vector<std::string> describe(const TTreeNode* node) {
    std::vector<std::string> lines;
    for (int i = 0; i < node->Count(); ++i) {
        const TTreeNode* child = node->Item(i);
        // Nodes whose record is not a TUserDocInfo, or that have no record, yield null here and
        // contribute only "text|image".
        const auto* record = dynamic_cast<const TUserDocInfo*>(NodeRecord(child));
        std::string line =
            cp1251::toUtf8(child->Text()) + "|" + std::to_string(child->ImageIndex());
        if (record)
            line += "|" + std::to_string(record->DocId) + "|" + cp1251::toUtf8(record->Number) +
                    "|" + std::to_string(record->Date);
        lines.push_back(line);
        // Each level is indented by two more spaces, so equal lists mean equal nesting as well as
        // equal order.
        for (const std::string& below : describe(child))
            lines.push_back("  " + below);
    }
    return lines;
}

// The names in a folder and below it, with the bytes of each file.
std::map<std::string, std::string> listing(const std::string& folder) {
    std::map<std::string, std::string> files;
    // A missing folder yields an empty map instead of letting the directory iterator throw.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Names keep the separator after the prefix when the folder has no trailing slash, e.g.
        // "/Письма/Схема.png" under the export folder.
        const std::string name = entry.path().string().substr(folder.size());
        if (entry.is_regular_file()) {
            const std::vector<uint8_t> bytes = ReadWholeFile(entry.path().string());
            files[name] = std::string(bytes.begin(), bytes.end());
        } else {
            // Any entry that is not a regular file is recorded only by name, so comparisons check
            // its presence, not its contents.
            files[name] = "<folder>";
        }
    }
    return files;
}

class UserExportTest : public ::testing::Test {
protected:
    TempFolder temp;
    // The trailing slash matters because paths such as folder + "USERDOC" are built by plain
    // concatenation.
    UserFolder source{temp.File("source/")};
    std::string exported = temp.File("export");
    // Set in SetUp in creation order, so letter gets the first id (10000000), memo the next, and
    // picture the third.
    int32_t letter = 0, memo = 0, picture = 0;
    // The PNG signature plus three bytes including a NUL; the explicit lengths keep the zero
    // bytes, which checks that bodies are copied as binary.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\1\2", 3);

    // The resulting source tree has Письма (Письмо, Схема, Пустая, a shortcut to the memo) and
    // Записка at the root, plus a bookmark folder Marks with two bookmarks.
    void SetUp() override {
        TTreeNode* letters = source.AddFolder(source.Root(), "Письма");
        letter = source.AddDocument(letters, "Письмо", "{\\rtf1 plain letter}");
        // The memo starts empty because its body needs the memo's own id, which exists only after
        // this call.
        memo = source.AddDocument(source.Root(), "Записка", "");
        picture = source.AddDocument(letters, "Схема", png);
        // The memo links to the letter, to itself with a bookmark, and to a base document.
        const std::string memoBody =
            "{\\rtf1 " + link(letter, "the letter") + " " + "{\\field{\\*\\fldinst HYPERLINK \"" +
            std::to_string(memo) + "\" \\\\l \"bm_A\"}{\\fldrslt here}} " + link(123, "law") + "}";
        // Selecting the memo again lets SetDocStream replace its empty body with the linked one.
        ASSERT_TRUE(source.user->SelectDoc(memo));
        TMemoryStream stream(std::vector<uint8_t>(memoBody.begin(), memoBody.end()));
        source.user->SetDocStream(stream);
        // An empty folder is still exported, as the listing test expects "/Письма/Пустая".
        source.AddFolder(letters, "Пустая");
        source.AddShortcut(letters, memo);
        TTreeNode* marks = source.bookTree.AddChild(source.book->RootNode(), "Marks");
        marks->SetImageIndex(image::Folder);
        marks->SetSelectedIndex(image::FolderOpen);
        marks->SetObject(std::make_unique<TDocInfo>());
        source.AddBookmark(marks, "Memo", memo);
        // 123 is not a user document, so an import keeps only the memo bookmark.
        source.AddBookmark(marks, "Law", 123);
    }

    // Exports the whole source base and its bookmarks into the empty export folder.
    ExportResult Export() { return ExportUserDocuments(*source.user, source.book.get(), exported); }
};

TEST_F(UserExportTest, AnImportIntoAnEmptyFolderReproducesTreeBodiesAndBookmarks) {
    const ExportResult exportResult = Export();
    EXPECT_EQ(exportResult.documents, 3u);
    // The two folders are Письма and Пустая; the shortcut counts as neither a folder nor a
    // document.
    EXPECT_EQ(exportResult.folders, 2u);
    EXPECT_EQ(exportResult.bookmarks, 2u);
    EXPECT_TRUE(exportResult.problems.empty());

    UserFolder target(temp.File("target/"));
    const ImportResult result =
        ImportUserDocuments(*target.user, target.book.get(), exported, cp("Перенос"));
    EXPECT_EQ(result.documents, 3u);
    EXPECT_EQ(result.folders, 2u);
    EXPECT_EQ(result.bookmarks, 1u) << "only the bookmark of an imported document";
    // describe includes DocId, so this also proves that an empty target keeps the exported
    // identifiers.
    EXPECT_EQ(describe(target.Root()), describe(source.Root()));
    for (const int32_t id : {letter, memo, picture})
        EXPECT_EQ(target.Body(id), source.Body(id)) << id;

    // What was written is what a fresh start reads.
    UserFolder reopened(temp.File("target/"));
    EXPECT_EQ(describe(reopened.Root()), describe(source.Root()));
    // NextId matching shows the reopened base continues numbering exactly where the source does.
    EXPECT_EQ(reopened.user->NextId(), source.user->NextId());
    ASSERT_EQ(reopened.book->RootNode()->Count(), 1);
    const TTreeNode* folder = reopened.book->RootNode()->Item(0);
    EXPECT_EQ(folder->Text(), cp("Перенос"));
    ASSERT_EQ(folder->Count(), 1);
    ASSERT_EQ(folder->Item(0)->Count(), 1);
    // The path runs from Перенос through the copied Marks folder to its single surviving bookmark,
    // the one for the memo.
    EXPECT_EQ(NodeRecord(folder->Item(0)->Item(0))->DocId, memo);
}

TEST_F(UserExportTest, ASecondImportLinksItsOwnCopies) {
    Export();
    UserFolder target(temp.File("target/"));
    // With no bookmark base, only documents and folders are imported.
    ImportUserDocuments(*target.user, nullptr, exported, "first");
    const ImportResult second = ImportUserDocuments(*target.user, nullptr, exported, "second");
    // The two renumbered links are the memo's links to the letter and to itself; the link to 123
    // is not an exported document.
    EXPECT_EQ(second.linksRenumbered, 2u);
    // The first import placed Письма and Записка at indices 0 and 1, and the second appends its
    // copies at 2 and 3.
    ASSERT_EQ(target.Root()->Count(), 4);
    const int32_t shift = target.user->NextId() - source.user->NextId();
    // Three imported documents move every id by three, e.g. the letter 10000000 becomes 10000003.
    ASSERT_EQ(shift, 3);
    EXPECT_EQ(NodeRecord(target.Root()->Item(3))->DocId, memo + shift);
    // In the second Письма copy, the shortcut comes fourth after Письмо, Схема and Пустая.
    const TTreeNode* shortcut = target.Root()->Item(2)->Item(3);
    ASSERT_TRUE(IsShorcut(shortcut));
    EXPECT_EQ(target.user->GetShortcutTarget(const_cast<TTreeNode*>(shortcut)), memo + shift);

    const std::string memoCopy = target.Body(memo + shift);
    std::string expected = source.Body(memo);
    // The expected body replaces the first quoted occurrence of each old id. Replacing the letter
    // first is harmless because its new id, letter + 3, never equals the quoted memo id.
    for (const auto& [from, to] : {std::pair{letter, letter + shift}, {memo, memo + shift}}) {
        const std::string old = "\"" + std::to_string(from) + "\"";
        expected.replace(expected.find(old), old.size(), "\"" + std::to_string(to) + "\"");
    }
    EXPECT_EQ(memoCopy, expected);
    EXPECT_NE(memoCopy.find("HYPERLINK \"123\""), std::string::npos) << "outside link kept";
    EXPECT_EQ(target.Body(letter + shift), source.Body(letter));
    EXPECT_EQ(target.Body(picture + shift), png);
}

TEST_F(UserExportTest, ExportedNamesStayInsideTheFolder) {
    // These titles try a parent path, names differing only in case, a non-RTF body and a name that
    // could clash with the manifest.
    source.AddDocument(source.Root(), "../../escape", "{\\rtf1 x}");
    source.AddDocument(source.Root(), "письмо", "{\\rtf1 y}");
    source.AddDocument(source.Root(), "Письмо", "-8 rvf");
    source.AddDocument(source.Root(), "manifest", "text");
    Export();
    const auto files = listing(exported);
    // The extension follows the body: RTF gives .rtf, the PNG bytes give .png, "-8 rvf" gives
    // .rvf, and other text gives .bin, so "manifest" cannot collide with manifest.json.
    for (const char* name :
         {"/manifest.json", "/Письма", "/Письма/Письмо.rtf", "/Письма/Схема.png", "/Письма/Пустая",
          "/_.._escape.rtf", "/письмо.rtf", "/Письмо.rvf", "/manifest.bin", "/Записка.rtf"})
        EXPECT_EQ(files.count(name), 1u) << name;
    // The parent steps in the title must not place a file beside the export folder.
    EXPECT_FALSE(std::filesystem::exists(temp.File("escape.rtf")));
    EXPECT_EQ(files.at("/Письма/Схема.png"), png);
}

TEST_F(UserExportTest, ADocumentWithoutItsBodyFileTravelsWithoutABody) {
    std::filesystem::remove(source.user->DocFilePath(letter));
    const ExportResult result = Export();
    // The letter is left out of the document count and reported by title and id in problems, yet
    // its node still travels in the manifest.
    EXPECT_EQ(result.documents, 2u);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Письмо (10000000)"), std::string::npos)
        << result.problems[0];
    EXPECT_FALSE(std::filesystem::exists(exported + "/Письма/Письмо.rtf"));

    UserFolder target(temp.File("target/"));
    const ImportResult imported = ImportUserDocuments(*target.user, nullptr, exported, "x");
    EXPECT_EQ(imported.documents, 3u);
    EXPECT_EQ(describe(target.Root()), describe(source.Root()));
    // The imported letter node exists, but no body file is created for it.
    EXPECT_FALSE(std::filesystem::exists(target.user->DocFilePath(letter)));
    EXPECT_EQ(target.Body(memo), source.Body(memo));
}

TEST_F(UserExportTest, ExportNeedsAnEmptyFolderAndNeverFollowsALink) {
    std::filesystem::create_directories(temp.File("full"));
    WriteFileAtomic(temp.File("full/x"), "x", 1);
    // A folder that already holds a file is refused.
    EXPECT_THROW(ExportUserDocuments(*source.user, nullptr, temp.File("full"), {}), TransferError);
    std::filesystem::create_directories(temp.File("elsewhere"));
    ::symlink(temp.File("elsewhere").c_str(), temp.File("link").c_str());
    // A symbolic link to an empty folder is refused too, and nothing is written through it.
    EXPECT_THROW(ExportUserDocuments(*source.user, nullptr, temp.File("link"), {}), TransferError);
    EXPECT_TRUE(std::filesystem::is_empty(temp.File("elsewhere")));
    EXPECT_THROW(ExportUserDocuments(*source.user, nullptr, temp.File("no/such/parent"), {}),
                 TransferError);
}

// NextId is one past the largest DocId in the tree, so INT32_MAX - 2 leaves only two free ids
// while the export needs three.
TEST_F(UserExportTest, AnImportNeedingMoreIdentifiersThanAreLeftIsRefused) {
    Export();
    {
        UserFolder full(temp.File("target/"));
        TTreeNode* node = full.tree.AddChild(full.Root(), "last");
        node->SetImageIndex(image::Document);
        auto record = std::make_unique<TUserDocInfo>();
        record->DocId = INT32_MAX - 2;
        node->SetObject(std::move(record));
        full.user->SaveTree(full.Root());
    }
    UserFolder target(temp.File("target/"));
    ASSERT_EQ(target.user->NextId(), INT32_MAX - 1);
    EXPECT_THROW(ImportUserDocuments(*target.user, nullptr, exported, "x"), TransferError);
    // The refusal leaves the tree with its single "last" node, and NextId stays where it was.
    EXPECT_EQ(target.Root()->Count(), 1);
    EXPECT_EQ(target.user->NextId(), INT32_MAX - 1);
}

TEST_F(UserExportTest, AStrayBodyFileUnderANewIdentifierIsReplacedWhole) {
    Export();
    UserFolder target(temp.File("target/"));
    // Creates the USERDOC folder in the target before the stray file is written there.
    std::filesystem::create_directories(target.folder + "USERDOC");
    const std::string stray(5000, 's');
    WriteFileAtomic(target.user->DocFilePath(letter), stray.data(), stray.size());
    ImportUserDocuments(*target.user, nullptr, exported, "x");
    // The stray file is 5000 bytes and the letter much shorter, so leftover tail bytes would make
    // the bodies differ.
    EXPECT_EQ(target.Body(letter), source.Body(letter));
}

TEST_F(UserExportTest, CancellingAnImportKeepsNothing) {
    Export();
    UserFolder target(temp.File("target/"));
    target.AddDocument(target.Root(), "Своё", "{\\rtf1 own}");
    const auto before = listing(target.folder);
    // The callback answers false once two steps are done, which stops the import partway.
    const ImportResult result = ImportUserDocuments(*target.user, target.book.get(), exported, "x",
                                                    [](size_t done, size_t) { return done < 2; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(target.Root()->Count(), 1);
    // Bodies already written before the cancellation are gone as well; the folder matches its
    // state before the import.
    EXPECT_EQ(listing(target.folder), before);
}

TEST_F(UserExportTest, CancellingAnExportLeavesNoManifest) {
    const ExportResult result = ExportUserDocuments(*source.user, source.book.get(), exported,
                                                    [](size_t, size_t) { return false; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(std::filesystem::exists(exported + "/manifest.json"));
}

// The name becomes the suffix of each instantiated test; damage edits the files or the manifest
// text in place.
struct DamagedExport {
    const char* name;
    // Changes the export folder `dir` (its manifest text is `manifest`).
    std::function<void(const std::string& dir, std::string& manifest)> damage;
};

class DamagedExports : public UserExportTest,
                       public ::testing::WithParamInterface<DamagedExport> {};

// Fails the test when the pattern is absent, so no damage case silently leaves the manifest
// intact.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST_P(DamagedExports, AreRefusedBeforeAnythingChanges) {
    Export();
    std::string manifest;
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(exported + "/manifest.json");
        manifest.assign(bytes.begin(), bytes.end());
    }
    GetParam().damage(exported, manifest);
    std::filesystem::remove(exported + "/manifest.json");
    // An emptied manifest is left absent rather than written as an empty file.
    if (!manifest.empty())
        WriteFileAtomic(exported + "/manifest.json", manifest.data(), manifest.size());

    UserFolder target(temp.File("target/"));
    target.AddDocument(target.Root(), "Своё", "{\\rtf1 own}");
    const auto before = listing(target.folder);
    const int32_t nextId = target.user->NextId();
    EXPECT_THROW(ImportUserDocuments(*target.user, target.book.get(), exported, "x"),
                 TransferError);
    EXPECT_EQ(target.Root()->Count(), 1);
    EXPECT_EQ(target.user->NextId(), nextId);
    EXPECT_EQ(listing(target.folder), before);
    // No damaged path may produce a file outside the target folder.
    EXPECT_FALSE(std::filesystem::exists(temp.File("evil")));
}

// Each case corrupts one part of a valid export, and every one must be refused with the target
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Folders, DamagedExports,
    ::
        testing::Values(DamagedExport{"NoManifest",
                                      [](const std::string&, std::string& m) { m.clear(); }},
                        DamagedExport{"NotJson", [](const std::string&,
                                                    std::string& m) { m.resize(m.size() / 2); }},
                        DamagedExport{"ParentPath",
                                      [](const std::string&, std::string& m) {
                                          // A path stepping out of the export folder.
                                          replaceOnce(m, "\"Письма/Письмо.rtf\"", "\"../evil\"");
                                      }},
                        DamagedExport{"AbsolutePath",
                                      [](const std::string&, std::string& m) {
                                          replaceOnce(m, "\"Письма/Письмо.rtf\"",
                                                      "\"/etc/passwd\"");
                                      }},
                        DamagedExport{"HugeId",
                                      [](const std::string&, std::string& m) {
                                          // An id far beyond both the 32-bit and 64-bit signed
                                          // ranges.
                                          replaceOnce(m, "\"id\": 10000000",
                                                      "\"id\": 99999999999999999999");
                                      }},
                        DamagedExport{"MissingBody",
                                      [](const std::string& dir, std::string&) {
                                          std::filesystem::remove(dir + "/Письма/Схема.png");
                                      }},
                        DamagedExport{"BodyIsALink",
                                      [](const std::string& dir, std::string&) {
                                          // The body becomes a symbolic link to a file outside the
                                          // export.
                                          std::filesystem::remove(dir + "/Письма/Схема.png");
                                          ::symlink("/etc/passwd",
                                                    (dir + "/Письма/Схема.png").c_str());
                                      }},
                        DamagedExport{"FolderIsALink",
                                      [](const std::string& dir, std::string&) {
                                          // The real folder is moved and the folder name now leads
                                          // to it through a symbolic link.
                                          std::filesystem::rename(dir + "/Письма", dir + "/real");
                                          ::symlink((dir + "/real").c_str(),
                                                    (dir + "/Письма").c_str());
                                      }},
                        DamagedExport{
                            "BodyIsAPipe",
                            [](const std::string& dir, std::string&) {
                                // A named pipe takes the body's place; it exists under the
                                // expected name but is not a regular file.
                                std::filesystem::remove(dir + "/Письма/Схема.png");
                                ::mkfifo((dir + "/Письма/Схема.png").c_str(), 0600);
                            }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kvelo
