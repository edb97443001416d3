// The bookmark store: loading damaged or lying files, atomic writes, and
// the rotation rules of its two backups.
#include "BaseFixture.h"

#include "bases/BookBase.h"
#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"

namespace kvelo::testing {
namespace {

namespace fs = std::filesystem;

// Adds a child under parent that carries a TDocInfo record. A docId of zero marks a folder, which
// shows Folder, or FolderOpen when selected; any other id shows Document in both states.
TTreeNode* AddBookmark(TTreeNodes& tree, TTreeNode* parent, const std::string& text,
                       int32_t docId) {
    TTreeNode* node = tree.AddChild(parent, text);
    const int image = docId ? image::Document : image::Folder;
    node->SetImageIndex(image);
    node->SetSelectedIndex(docId ? image : image::FolderOpen);
    auto record = TDocInfo::New();
    record->DocId = docId;
    node->SetObject(std::move(record));
    return node;
}

// Collects the texts of the node's direct children in tree order. Grandchildren are not visited,
// so nested bookmarks have to be checked through Item.
std::vector<std::string> Texts(const TTreeNode* node) {
    std::vector<std::string> texts;
    for (int i = 0; i < node->Count(); ++i)
        texts.push_back(node->Item(i)->Text());
    return texts;
}

// Builds one stored record as the tests lay it out. It is a 16-byte header with the count at
// offset 0, the repeated count at 4 and the text length at 12, then the text bytes, then a 12-byte
// payload whose first four bytes hold docId. A negative textLength writes the real length; any
// other value lets the header lie. For example, Record("a", 0, 0, 1) is 16 + 1 + 12 = 29 bytes.
std::vector<uint8_t> Record(const std::string& text, int32_t count, int32_t again, int32_t docId,
                            int32_t textLength = -1) {
    std::vector<uint8_t> b(16, 0);
    PutI32(b, 0, count);
    PutI32(b, 4, again);
    b[8] = b[9] = 4;
    PutI32(b, 12, textLength < 0 ? int32_t(text.size()) : textLength);
    b.insert(b.end(), text.begin(), text.end());
    std::vector<uint8_t> payload(12, 0);
    PutI32(payload, 0, docId);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Prefixes the records with a four-byte count n, which need not match how many records follow.
std::vector<uint8_t> File(int32_t n, const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> b(4, 0);
    PutI32(b, 0, n);
    for (const auto& r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

class BookBaseTest : public ::testing::Test {
protected:
    // Declared before folder because members initialize in declaration order and folder reads
    // dir.Path().
    TempFolder dir;
    std::string folder = dir.Path() + "/";
    // One tree is shared by every TBookBase a test opens, so tests clear it before reopening;
    // otherwise a second load would add to the nodes of the first.
    TTreeNodes tree{"TreeBook"};

    // The lookup maps "usrBook" to "Bookmarks" and passes every other key through unchanged, which
    // is where the root text checked below comes from.
    std::unique_ptr<TBookBase> Open() {
        return std::make_unique<TBookBase>(tree, folder, [](std::string_view key) {
            return key == "usrBook" ? std::string("Bookmarks") : std::string(key);
        });
    }
    // Writes the bytes as bookmark.kvl, clears the tree, then opens a fresh base over that file.
    std::unique_ptr<TBookBase> Load(const std::vector<uint8_t>& bytes) {
        WriteBytes(folder + "bookmark.kvl", bytes);
        tree.Clear();
        return Open();
    }
};

// Without bookmark.kvl, opening gives only a childless root named by the lookup, not editable and
// not modified.
TEST_F(BookBaseTest, NoFileGivesTheRootAlone) {
    auto base = Open();
    TTreeNode* root = base->RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Text(), "Bookmarks");
    EXPECT_EQ(root->ImageIndex(), image::BookmarkRoot);
    EXPECT_EQ(root->SelectedIndex(), image::BookmarkRoot);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_FALSE(base->CanEdit());
    EXPECT_FALSE(base->Modified());
}

// Only the root's descendants are stored. The header count is 2 for the two top-level nodes, and
// the size is 4 + three records of 16 + 12 bytes + the text lengths 11 ("Zeta folder"), 5
// ("inner") and 5 ("Alpha").
TEST_F(BookBaseTest, WrittenTreeLoadsBackInOrderWithoutTheRoot) {
    {
        auto base = Open();
        TTreeNode* f = AddBookmark(tree, base->RootNode(), "Zeta folder", 0);
        AddBookmark(tree, f, "inner", 42);
        AddBookmark(tree, base->RootNode(), "Alpha", 7);
        base->SetModified();
        EXPECT_TRUE(base->Flush());
        EXPECT_FALSE(base->Modified());
        const std::vector<uint8_t> bytes = ReadBytes(base->FilePath());
        EXPECT_EQ(GetI32(bytes, 0), 2);
        EXPECT_EQ(bytes.size(), 4u + 3 * (16 + 12) + 11 + 5 + 5);
    }
    // The first base was destroyed at the closing brace; clearing the tree lets the reopened base
    // rebuild it from the file alone.
    tree.Clear();
    auto base = Open();
    EXPECT_EQ(Texts(base->RootNode()), (std::vector<std::string>{"Zeta folder", "Alpha"}));
    // The nested child comes back under its folder with its payload id intact.
    EXPECT_EQ(NodeRecord(base->RootNode()->Item(0)->Item(0))->DocId, 42);
    EXPECT_EQ(base->GetNodeDocId(base->RootNode()->Item(1)), 7);
}

TEST_F(BookBaseTest, DamagedFilesGiveWhatCanBeRead) {
    const auto a = Record("a", 0, 0, 1), b = Record("b", 0, 0, 2), c = Record("c", 0, 0, 3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> texts;
    };
    // A header whose two counts disagree, cut to its 16 bytes so that c starts right after it and
    // is still read.
    std::vector<uint8_t> badHeader = Record("", 1, 2, 0);
    badHeader.resize(16);
    std::vector<uint8_t> truncated = File(3, {a, b, c});
    // Removing five bytes cuts into c's 12-byte payload, so c is dropped while a and b, 29 bytes
    // each after the 4-byte count, stay whole.
    truncated.resize(truncated.size() - 5);
    const Case cases[] = {
        {"clean", File(3, {a, b, c}), {"a", "b", "c"}},
        // Reading goes on from where the damaged record stopped.
        {"counts differ, next record follows", File(3, {a, badHeader, c}), {"a", "c"}},
        {"counts differ, its text and payload follow",
         File(3, {a, Record("b", 1, 2, 2), c}),
         {"a"}},
        {"N larger than the records", File(1000, {a, b}), {"a", "b"}},
        {"N of two billion", File(0x7FFFFFFF, {a}), {"a"}},
        {"N smaller than the records", File(1, {a, b}), {"a"}},
        {"negative N", File(-4, {a}), {}},
        {"truncated last record", truncated, {"a", "b"}},
        {"text length of 2 GB", File(2, {a, Record("x", 0, 0, 9, 0x7FFFFFFF)}), {"a"}},
        {"count only", File(5, {}), {}},
        {"shorter than the count", {1, 0}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // Each case rewrites the file and reloads into a cleared tree; reset destroys the base
        // before the next case writes again.
        auto base = Load(c.bytes);
        EXPECT_EQ(Texts(base->RootNode()), c.texts) << c.what;
        base.reset();
    }
}

// Flush with nothing modified reports success without rewriting the file or creating either
// backup, as the unchanged modification time shows.
TEST_F(BookBaseTest, ARunWithoutChangesWritesNothing) {
    WriteBytes(folder + "bookmark.kvl", File(1, {Record("a", 0, 0, 1)}));
    const auto mtime = fs::last_write_time(folder + "bookmark.kvl");
    {
        auto base = Open();
        EXPECT_TRUE(base->Flush());
    }
    EXPECT_EQ(fs::last_write_time(folder + "bookmark.kvl"), mtime);
    EXPECT_FALSE(fs::exists(folder + "bookmark.bak"));
    EXPECT_FALSE(fs::exists(folder + "bookmarkMax.bak"));
}

TEST_F(BookBaseTest, BackupHoldsTheStateAtStartAndLargestTheLargestWritten) {
    const std::vector<uint8_t> atStart = File(2, {Record("a", 0, 0, 1), Record("b", 0, 0, 2)});
    WriteBytes(folder + "bookmark.kvl", atStart);
    auto base = Open();
    TTreeNode* root = base->RootNode();

    AddBookmark(tree, root, "c", 3); // 3 bookmarks
    base->SetModified();
    // The first write of a run copies the file found at start into bookmark.bak. Because nothing
    // larger has been written yet, bookmarkMax.bak receives the new three-record file.
    ASSERT_TRUE(base->Flush());
    EXPECT_EQ(ReadBytes(folder + "bookmark.bak"), atStart);
    const std::vector<uint8_t> three = ReadBytes(base->FilePath());
    EXPECT_EQ(ReadBytes(folder + "bookmarkMax.bak"), three);

    tree.Delete(root->Item(0));
    tree.Delete(root->Item(0)); // 1 bookmark: smaller, the largest stays
    base->SetModified();
    ASSERT_TRUE(base->Flush());
    EXPECT_EQ(ReadBytes(folder + "bookmark.bak"), atStart); // once a run
    EXPECT_EQ(ReadBytes(folder + "bookmarkMax.bak"), three);

    AddBookmark(tree, root, "d", 4);
    AddBookmark(tree, root, "e", 5);
    AddBookmark(tree, root, "f", 6); // 4 bookmarks: larger
    base->SetModified();
    ASSERT_TRUE(base->Flush());
    // A written file larger than bookmarkMax.bak replaces it, while bookmark.bak still holds the
    // state at start.
    EXPECT_EQ(ReadBytes(folder + "bookmarkMax.bak"), ReadBytes(base->FilePath()));
    EXPECT_EQ(ReadBytes(folder + "bookmark.bak"), atStart);
}

TEST_F(BookBaseTest, TheDestructorWritesAModifiedTree) {
    {
        auto base = Open();
        AddBookmark(tree, base->RootNode(), "kept", 9);
        // Leaving the scope destroys the base with its flag still set, and the destructor writes
        // the tree, so the reopened base finds "kept".
        base->SetModified();
    }
    tree.Clear();
    EXPECT_EQ(Texts(Open()->RootNode()), (std::vector<std::string>{"kept"}));
}

TEST_F(BookBaseTest, FailedWriteKeepsTheOldFileAndTheFlag) {
    auto base = Open();
    AddBookmark(tree, base->RootNode(), "x", 1);
    base->SetModified();
    // A non-empty folder at the file's path makes the write fail. Flush then returns false and
    // keeps the modified flag, so after the folder is removed the next Flush writes the same tree.
    fs::create_directories(folder + "bookmark.kvl"); // a folder in the way: rename fails
    fs::create_directories(folder + "bookmark.kvl/inside");
    EXPECT_FALSE(base->Flush());
    EXPECT_TRUE(base->Modified());
    fs::remove_all(folder + "bookmark.kvl");
    EXPECT_TRUE(base->Flush());
}

TEST_F(BookBaseTest, RestorePutsTheBackupInPlaceAndReloads) {
    const std::vector<uint8_t> atStart = File(2, {Record("a", 0, 0, 1), Record("b", 0, 0, 2)});
    WriteBytes(folder + "bookmark.kvl", atStart);
    auto base = Open();
    EXPECT_FALSE(base->CanRestore()); // no backup yet
    tree.Delete(base->RootNode()->Item(0));
    base->SetModified();
    ASSERT_TRUE(base->Flush());
    EXPECT_TRUE(base->CanRestore()); // the file is smaller than its backup
    TTreeNode* root = base->RootNode();

    // Restore reloads into the existing root instead of creating a new one, copies the backup back
    // as bookmark.kvl and clears the flag. With the file and backup now equal, CanRestore turns
    // false.
    ASSERT_TRUE(base->Restore());
    EXPECT_EQ(base->RootNode(), root); // in place
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadBytes(base->FilePath()), atStart);
    EXPECT_FALSE(base->Modified());
    EXPECT_FALSE(base->CanRestore());

    fs::remove(folder + "bookmark.kvl");
    EXPECT_TRUE(base->CanRestore()); // the file is missing
    fs::remove(folder + "bookmark.bak");
    EXPECT_FALSE(base->CanRestore());
    // With neither file nor backup present, Restore fails.
    EXPECT_FALSE(base->Restore());
}

TEST_F(BookBaseTest, StaleTemporaryFilesAreRemovedAtStart) {
    // Names made of a dot, the file name, a dot and a six-character suffix are treated as
    // leftovers and deleted when the base opens.
    for (const char* name :
         {".bookmark.kvl.AbC123", ".bookmark.bak.xyzXYZ", ".bookmarkMax.bak.000000"})
        WriteBytes(folder + name, {0});
    // The temporary base is destroyed at once without changes, so it writes nothing and the folder
    // ends up empty.
    Open();
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
} // namespace kvelo::testing
