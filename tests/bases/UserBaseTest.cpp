// The user base: its tree file and body files, identifiers, the editing
// operations with the document dialog scripted, lookups through the search
// engine, and recovery from a damaged tree file.
#include "BaseFixture.h"

#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "bases/QueryEngine.h"
#include "bases/TreeSerial.h"
#include "bases/UserBase.h"
#include "bases/UserPrompts.h"

#include <deque>

namespace kvelo::testing {
namespace {

namespace fs = std::filesystem;

// Stands in for the dialogs with queued replies. Each dialog call pops the next reply, and an
// empty queue counts as Cancel just as nullopt does. Document dialogs also record the state they
// were opened with, so tests can check what the base preset.
class DialogScript : public IUserPrompts {
public:
    // Each document dialog takes the next reply: nullopt = Cancel.
    std::deque<std::optional<DocumentDialogState>> documents;
    std::deque<std::optional<FolderDialogState>> folders;
    std::vector<DocumentDialogState> shown;

    bool EditFolderDialog(FolderDialogState& state) override { return Take(folders, state); }
    bool EditDocumentDialog(DocumentDialogState& state) override {
        shown.push_back(state);
        return Take(documents, state);
    }
    void ShowMessage(std::string_view, MessageIcon) override {}

private:
    template <typename State>
    static bool Take(std::deque<std::optional<State>>& replies, State& state) {
        if (replies.empty()) return false;
        const std::optional<State> reply = replies.front();
        replies.pop_front();
        if (!reply) return false;
        state = *reply;
        return true;
    }
};

// The aggregate is filled in field order: number, date, title, file. An empty file means no body
// file is to be taken.
DocumentDialogState Doc(const std::string& title, const std::string& number = {},
                        TDateTime date = 0, const std::string& file = {}) {
    return {number, date, title, file};
}

FolderDialogState Folder(const std::string& name) {
    FolderDialogState s;
    s.name = name;
    return s;
}

// The message lookup given to the base turns a key into "<key %s>", so the reports show which key
// was used and, once formatted, the path put in its place.
std::string Messages(std::string_view key) {
    return "<" + std::string(key) + " %s>";
}

// `folder` ends with a slash because the tests build paths by plain concatenation, such as folder
// + "USERDOC.KVL". The base's root hangs below `top`.
class UserBaseTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::string folder = dir.Path() + "/user/";
    TTreeNodes tree{"TreeBase"};
    TTreeNode* top = tree.AddChild(nullptr, "catalogue");
    DialogScript prompts;

    std::unique_ptr<TUserBase> Open(bool programRange = false) {
        auto base = std::make_unique<TUserBase>(folder, top, "Mine", programRange, Messages);
        base->SetPrompts(&prompts);
        return base;
    }
    // Reopens the base from its files into a fresh tree.
    struct Reopened {
        // `tree` is declared before `base`, so the base is destroyed first while its nodes still
        // exist.
        TTreeNodes tree;
        std::unique_ptr<TUserBase> base;
    };
    // Reopened bases get no prompts. They are used only to inspect what was loaded from the files.
    std::unique_ptr<Reopened> Reopen(bool programRange = false) {
        auto r = std::make_unique<Reopened>();
        TTreeNode* t = r->tree.AddChild(nullptr, "catalogue");
        r->base = std::make_unique<TUserBase>(folder, t, "Mine", programRange, Messages);
        return r;
    }
    // Queues the dialog reply first, because NewDocument asks the dialog before creating the node.
    // A later Cancel reply yields nullptr.
    TTreeNode* NewDoc(TUserBase& base, TTreeNode* in, const std::string& title,
                      const std::string& number = {}, TDateTime date = 0) {
        prompts.documents.push_back(Doc(title, number, date));
        return base.NewDocument(in, 0);
    }
    TTreeNode* NewFolder(TUserBase& base, TTreeNode* in, const std::string& name) {
        prompts.folders.push_back(Folder(name));
        return base.NewFolder(in);
    }
    // SetDocStream writes the body of the current document, so the document must be selected
    // first.
    void Body(TUserBase& base, int32_t docId, const std::string& text) {
        ASSERT_TRUE(base.SelectDoc(docId));
        TMemoryStream body(std::vector<uint8_t>(text.begin(), text.end()));
        base.SetDocStream(body);
    }
    std::string FileText(const std::string& path) {
        const std::vector<uint8_t> b = ReadBytes(path);
        return std::string(b.begin(), b.end());
    }
};

std::vector<std::string> Texts(const TTreeNode* node) {
    std::vector<std::string> texts;
    for (int i = 0; i < node->Count(); ++i)
        texts.push_back(node->Item(i)->Text());
    return texts;
}

int32_t IdOf(const TTreeNode* node) {
    return NodeRecord(node)->DocId;
}

// On a first start, the root is created in memory with the base's name and the empty-root image,
// and nothing is written: the tree file still does not exist afterwards.
TEST_F(UserBaseTest, FirstStartShowsANewRootAndWritesNothing) {
    auto base = Open();
    ASSERT_NE(base->RootNode(), nullptr);
    EXPECT_EQ(base->RootNode()->Parent(), top);
    EXPECT_EQ(base->RootNode()->Text(), "Mine");
    EXPECT_EQ(base->RootNode()->ImageIndex(), image::EmptyUserRoot);
    EXPECT_EQ(base->RootNode()->SelectedIndex(), image::EmptyUserRoot);
    EXPECT_EQ(NodeRecord(base->RootNode())->Base, base.get());
    EXPECT_TRUE(base->CanEdit());
    EXPECT_EQ(base->LoadReport().outcome, UserBaseLoadReport::Outcome::NewRoot);
    EXPECT_TRUE(base->LoadReport().message.empty());
    EXPECT_FALSE(fs::exists(base->IndexFilePath()));
}

// Each range gets a fresh folder. The first identifier is 10000000 for user bases and 100000000
// for program bases. Only documents use up an identifier, and the body file is named after it.
TEST_F(UserBaseTest, IdentifiersAndBodyFileNamesOfBothRanges) {
    struct Case {
        bool programRange;
        int32_t first;
        const char* fileName;
    };
    for (const Case& c : {Case{false, 10000000, "10000000"}, Case{true, 100000000, "100000000"}}) {
        fs::remove_all(folder);
        TTreeNodes t;
        TTreeNode* parent = t.AddChild(nullptr, "c");
        TUserBase base(folder, parent, "Mine", c.programRange);
        base.SetPrompts(&prompts);
        EXPECT_EQ(base.NextId(), c.first);
        prompts.documents.push_back(Doc("first"));
        TTreeNode* doc = base.NewDocument(base.RootNode(), 0);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(IdOf(doc), c.first);
        EXPECT_EQ(doc->ImageIndex(), image::Document);
        EXPECT_EQ(base.NextId(), c.first + 1);
        EXPECT_EQ(base.DocFilePath(c.first), folder + "USERDOC/" + c.fileName);
        Body(base, c.first, "{\\rtf1 x}");
        EXPECT_EQ(FileText(folder + "USERDOC/" + c.fileName), "{\\rtf1 x}");
    }
    // Format("%8d"): shorter numbers are right-aligned with blanks.
    TUserBase base(folder, top, "Mine");
    EXPECT_EQ(base.DocFilePath(1234), folder + "USERDOC/    1234");
}

// The tree file is already on disk right after the edits, with no explicit SaveTree. It holds
// NextId as an i32 (10000001 after one document, since the folder took no identifier), followed by
// the record tree starting at the root.
TEST_F(UserBaseTest, TreeFileHoldsNextIdAndTheRootRecordTree) {
    auto base = Open();
    TTreeNode* f = NewFolder(*base, base->RootNode(), "Laws");
    NewDoc(*base, f, "Decree", "N7", 41000);
    const std::vector<uint8_t> bytes = ReadBytes(base->IndexFilePath());
    EXPECT_EQ(GetI32(bytes, 0), 10000001);
    TByteViewStream stream(bytes.data() + 4, bytes.size() - 4);
    TTreeNodes copy;
    const TTreeNode* root = ReadTreeNode(TUserDocInfo::New, stream, copy, nullptr);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(root->Text(), "Mine");
    ASSERT_EQ(root->Count(), 1);
    ASSERT_EQ(root->Item(0)->Count(), 1);
    const auto* record = dynamic_cast<const TUserDocInfo*>(NodeRecord(root->Item(0)->Item(0)));
    EXPECT_EQ(record->Number, "N7");
    EXPECT_EQ(record->Date, 41000);
}

// After a reopen, NextId continues from the stored value, and the root's record points to the new
// base object rather than to the one that wrote the file.
TEST_F(UserBaseTest, ReopenedBaseHasTheSameTreeAndContinuesTheIdentifiers) {
    {
        auto base = Open();
        TTreeNode* f = NewFolder(*base, base->RootNode(), "Laws");
        NewDoc(*base, f, "A", "1", 40000);
        NewDoc(*base, f, "B", "2", 40001);
    }
    auto r = Reopen();
    EXPECT_EQ(r->base->LoadReport().outcome, UserBaseLoadReport::Outcome::Clean);
    EXPECT_EQ(r->base->NextId(), 10000002);
    TTreeNode* laws = r->base->RootNode()->GetFirstChild();
    EXPECT_EQ(Texts(laws), (std::vector<std::string>{"B", "A"})); // newest first
    EXPECT_EQ(NodeRecord(r->base->RootNode())->Base, r->base.get());
}

TEST_F(UserBaseTest, TheStoredIdentifierOfTheRootIsIgnored) {
    {
        auto base = Open();
        NewFolder(*base, base->RootNode(), "F");
    }
    std::vector<uint8_t> bytes = ReadBytes(folder + "USERDOC.KVL");
    // The root's DocId is the first payload field: 4 bytes of NextId, a 16-byte header and 4 bytes
    // of "Mine" come before it.
    PutI32(bytes, 4 + 16 + 4, 0x12345678); // the root's DocId
    WriteBytes(folder + "USERDOC.KVL", bytes);
    auto r = Reopen();
    EXPECT_EQ(r->base->LoadReport().outcome, UserBaseLoadReport::Outcome::Clean);
    // Loading resets the root's identifier to 0, so the stored value neither shows up nor can be
    // selected.
    EXPECT_EQ(r->base->GetNodeDocId(r->base->RootNode()), 0);
    EXPECT_FALSE(r->base->SelectDoc(0x12345678));
}

// A cancelled dialog adds no node, and the reopened file shows that nothing was saved for it
// either.
TEST_F(UserBaseTest, CancelledNewDocumentLeavesNoNodeInTheFile) {
    auto base = Open();
    prompts.documents.push_back(std::nullopt);
    EXPECT_EQ(base->NewDocument(base->RootNode(), 0), nullptr);
    EXPECT_EQ(base->RootNode()->Count(), 0);
    EXPECT_EQ(Reopen()->base->RootNode()->Count(), 0);
}

// The dialog opens with the document's current title, number and date and an empty file. The
// answers are applied: the title, the number cut to 20 characters, and the chosen file copied in
// as the body. The change is also saved. Cancelling returns false and leaves the title as it was.
TEST_F(UserBaseTest, EditDocumentPresetsTheDialogAndAppliesTheAnswers) {
    auto base = Open();
    TTreeNode* doc = NewDoc(*base, base->RootNode(), "Old", "12", 40000);
    const std::string rtf = dir.File("new.rtf");
    WriteBytes(rtf, {'{', '\\', 'r', 't', 'f', '1', '}'});
    prompts.documents.push_back(Doc("New", std::string(25, '9'), 42000, rtf));
    ASSERT_TRUE(base->EditDocument(doc, 0));
    const DocumentDialogState& shown = prompts.shown.back();
    EXPECT_EQ(shown.title, "Old");
    EXPECT_EQ(shown.number, "12");
    EXPECT_EQ(shown.date, 40000);
    EXPECT_TRUE(shown.file.empty());
    EXPECT_EQ(doc->Text(), "New");
    EXPECT_EQ(dynamic_cast<TUserDocInfo*>(NodeRecord(doc))->Number, std::string(20, '9'));
    EXPECT_EQ(FileText(base->DocFilePath(IdOf(doc))), "{\\rtf1}");
    EXPECT_EQ(Reopen()->base->RootNode()->GetFirstChild()->Text(), "New");

    prompts.documents.push_back(std::nullopt);
    EXPECT_FALSE(base->EditDocument(doc, 0));
    EXPECT_EQ(doc->Text(), "New");
}

// Identifier 0 and identifiers no node holds are not selected. A selected document whose body file
// has never been written gives a null stream.
TEST_F(UserBaseTest, SelectDocGivesTitleDateAndBody) {
    auto base = Open();
    TTreeNode* doc = NewDoc(*base, base->RootNode(), "Title", "", 40500);
    EXPECT_FALSE(base->SelectDoc(0));
    EXPECT_FALSE(base->SelectDoc(5));
    ASSERT_TRUE(base->SelectDoc(IdOf(doc)));
    EXPECT_EQ(base->CurrentNode(), doc);
    EXPECT_EQ(base->GetTitle(), "Title");
    EXPECT_EQ(base->GetDate(), 40500);
    EXPECT_TRUE(base->GetDocStream() == nullptr); // no body yet
    Body(*base, IdOf(doc), "body bytes");
    auto stream = base->GetDocStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ReadBytes(size_t(stream->Size())), "body bytes");
}

// With no current document, no body is written and not even the body folder is created.
TEST_F(UserBaseTest, SetDocStreamWithoutACurrentDocumentWritesNothing) {
    auto base = Open();
    TMemoryStream body(std::vector<uint8_t>{1, 2, 3});
    base->SetDocStream(body);
    EXPECT_FALSE(fs::exists(folder + "USERDOC"));
}

// MoveNode takes the destination first. Moving a folder into itself or below itself leaves the
// tree unchanged, and so does moving the root onto itself. With the move of a onto the root it
// already sits under, the file keeps its bytes. Moving c to the root then gives the root two
// children.
TEST_F(UserBaseTest, MovingAFolderIntoItselfOrBelowChangesNothing) {
    auto base = Open();
    TTreeNode* a = NewFolder(*base, base->RootNode(), "A");
    TTreeNode* b = NewFolder(*base, a, "B");
    TTreeNode* c = NewFolder(*base, b, "C");
    const std::vector<uint8_t> before = ReadBytes(base->IndexFilePath());
    for (TTreeNode* target : {a, b, c}) {
        base->MoveNode(target, a, false);
        base->MoveNode(target, a, true);
    }
    base->MoveNode(base->RootNode(), base->RootNode(), false);
    base->MoveNode(a, base->RootNode(), false);
    EXPECT_EQ(a->Parent(), base->RootNode());
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_EQ(ReadBytes(base->IndexFilePath()), before);

    base->MoveNode(base->RootNode(), c, false);
    EXPECT_EQ(c->Parent(), base->RootNode());
    EXPECT_EQ(Reopen()->base->RootNode()->Count(), 2);
}

// Deleting F removes the bodies of d1 and d2. The shortcut inside the folder shares kept's
// identifier but owns no body, so kept's body stays. The current document d2 is gone, so the
// current node becomes null. The root and the node above it cannot be deleted.
TEST_F(UserBaseTest, DeletingAFolderDeletesTheBodiesBelowItAndOnlyThose) {
    auto base = Open();
    TTreeNode* f = NewFolder(*base, base->RootNode(), "F");
    TTreeNode* inner = NewFolder(*base, f, "Inner");
    TTreeNode* d1 = NewDoc(*base, f, "d1");
    TTreeNode* d2 = NewDoc(*base, inner, "d2");
    TTreeNode* kept = NewDoc(*base, base->RootNode(), "kept");
    const int32_t id1 = IdOf(d1), id2 = IdOf(d2), idKept = IdOf(kept);
    for (int32_t id : {id1, id2, idKept})
        Body(*base, id, "x");
    // A shortcut to the kept document, inside the folder: it owns no body.
    TTreeNode* shortcut = tree.AddChild(inner, "link");
    shortcut->SetImageIndex(image::Shortcut);
    auto record = TUserDocInfo::New();
    record->DocId = idKept;
    shortcut->SetObject(std::move(record));
    // Only a shortcut node gives a target. The document itself answers 0.
    EXPECT_EQ(base->GetShortcutTarget(shortcut), idKept);
    EXPECT_EQ(base->GetShortcutTarget(kept), 0);
    ASSERT_TRUE(base->SelectDoc(id2));

    EXPECT_TRUE(base->DeleteNode(f));
    EXPECT_FALSE(fs::exists(base->DocFilePath(id1)));
    EXPECT_FALSE(fs::exists(base->DocFilePath(id2)));
    EXPECT_TRUE(fs::exists(base->DocFilePath(idKept)));
    EXPECT_EQ(base->CurrentNode(), nullptr);
    EXPECT_FALSE(base->SelectDoc(id2));
    EXPECT_EQ(Texts(Reopen()->base->RootNode()), (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(base->DeleteNode(base->RootNode()));
    EXPECT_FALSE(base->DeleteNode(top));
}

// A document without a body file is deleted all the same. Its identifier stays used: NextId is
// still past it after reopening.
TEST_F(UserBaseTest, DeletingADocumentWhoseBodyIsMissingStillDeletesIt) {
    auto base = Open();
    TTreeNode* doc = NewDoc(*base, base->RootNode(), "no body");
    EXPECT_TRUE(base->DeleteNode(doc));
    EXPECT_EQ(base->RootNode()->Count(), 0);
    // Its identifier is not given again, not even after a restart.
    EXPECT_EQ(Reopen()->base->NextId(), TUserBase::FirstUserId + 1);
}

// The image is changed only in memory. The save after adding "open" writes the tree without the
// hidden folder.
TEST_F(UserBaseTest, HiddenFolderOfALoadedTreeIsDroppedAtTheNextSave) {
    auto base = Open();
    TTreeNode* hidden = NewFolder(*base, base->RootNode(), "secret");
    hidden->SetImageIndex(image::HiddenFolder);
    NewFolder(*base, base->RootNode(), "open");
    EXPECT_EQ(Texts(Reopen()->base->RootNode()), (std::vector<std::string>{"open"}));
}

// Right after the second explicit SaveTree, the backup equals the tree file as it stood before
// that save. The save that follows adding "three" changes the tree file but leaves the backup as
// it was.
TEST_F(UserBaseTest, TwoSavesInARowLeaveTheBackupEqualToTheFileBeforeTheSecond) {
    auto base = Open();
    NewFolder(*base, base->RootNode(), "one");
    base->SaveTree(base->RootNode());
    NewFolder(*base, base->RootNode(), "two");
    const std::vector<uint8_t> beforeSecond = ReadBytes(base->IndexFilePath());
    base->SaveTree(base->RootNode());
    EXPECT_EQ(ReadBytes(base->BackupFilePath()), beforeSecond);
    NewFolder(*base, base->RootNode(), "three");
    EXPECT_EQ(ReadBytes(base->BackupFilePath()), beforeSecond);
    EXPECT_NE(ReadBytes(base->IndexFilePath()), beforeSecond);
}

// --- lookups through the engine --------------------------------------------

class UserSearchTest : public UserBaseTest {
protected:
    std::unique_ptr<TKveloBases> bases;
    TUserBase* user = nullptr;
    int32_t decree = 0, order = 0, letter = 0;

    // The bases collection owns the user base once AddBase has taken it, and `user` only points
    // into it. Two documents go into the folder and the letter goes under the root, each with its
    // own date, for the date cases below.
    void SetUp() override {
        top->SetObject(TDocInfo::New());
        bases = std::make_unique<TKveloBases>(top);
        auto base = Open();
        user = static_cast<TUserBase*>(bases->AddBase(std::move(base)));
        TTreeNode* f = NewFolder(*user, user->RootNode(), "\xcf\xe0\xef\xea\xe0"); // "Папка"
        // "Постановление", code page 1251.
        decree = IdOf(
            NewDoc(*user, f, "\xcf\xee\xf1\xf2\xe0\xed\xee\xe2\xeb\xe5\xed\xe8\xe5", "X-1", 40000));
        order = IdOf(NewDoc(*user, f, "Order on taxation", "pp-12", 40010));
        letter = IdOf(NewDoc(*user, user->RootNode(), "Letter", "", 40020));
    }
    // Runs the query over just this one collection and returns the found identifiers in the order
    // of the result list.
    std::vector<int32_t> Run(const TQuery& query) {
        return RunQuery(query, {bases.get()}).ids.Items();
    }
};

// The stored number "pp-12" does not match the upper-cased query. Editing the record in memory is
// enough for the search to see "PP-12", with no save between.
TEST_F(UserSearchTest, ByNumberMatchesTheUpperCasedTextExactly) {
    TQuery q;
    q.number = "pp-12"; // the engine upper-cases: only "PP-12"-like numbers match
    EXPECT_TRUE(Run(q).empty());
    auto* r = dynamic_cast<TUserDocInfo*>(NodeRecord(user->FindIdNode(order)));
    r->Number = "PP-12";
    EXPECT_EQ(Run(q), (std::vector<int32_t>{order}));
}

// Both bounds of the period are included. The result is sorted because its order is not part of
// what is checked. An exact date uses only `from`.
TEST_F(UserSearchTest, ByDateIncludesBothBounds) {
    TQuery q;
    q.date = TDateCondition::Period;
    q.from = 40000;
    q.to = 40010;
    std::vector<int32_t> ids = Run(q);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{decree, order}));
    q.date = TDateCondition::Exact;
    q.from = 40020;
    EXPECT_EQ(Run(q), (std::vector<int32_t>{letter}));
}

// Title search matches a fragment anywhere inside a word, whatever the case of the query. Folder
// names are not searched.
TEST_F(UserSearchTest, ByTitleFindsAWordInsideALongerWord) {
    TQuery q;
    q.title = "tax";
    EXPECT_EQ(Run(q), (std::vector<int32_t>{order}));
    q.title = "lett";
    EXPECT_EQ(Run(q), (std::vector<int32_t>{letter}));
    q.title = "\xf1\xf2\xe0\xed"; // "стан", lower case, inside the upper-cased title
    EXPECT_EQ(Run(q), (std::vector<int32_t>{decree}));
    q.title = "\xef\xe0\xef"; // "пап": the folder's name; folders are no documents
    EXPECT_TRUE(Run(q).empty());
}

// --- a damaged tree file -----------------------------------------------------

class UserRecoveryTest : public UserBaseTest {
protected:
    std::vector<uint8_t> goodBackup, damaged;

    // "USERDOC.BAK" holds {A, B}, "USERDOC.KVL" {A, B, C} with A's record
    // damaged: read so far, only the root.
    void SetUp() override {
        auto base = Open();
        NewFolder(*base, base->RootNode(), "A");
        NewFolder(*base, base->RootNode(), "B");
        NewFolder(*base, base->RootNode(), "C");
        goodBackup = ReadBytes(base->BackupFilePath());
        damaged = ReadBytes(base->IndexFilePath());
        // A's record starts at 4 + 16 + 4 + 33 = 57: NextId, then the root's header, text "Mine"
        // and payload. Writing 5 as its second count, against a first count of 0, makes A's counts
        // differ.
        const size_t firstChild = 4 + 16 + 4 + 33; // NextId, the root "Mine"
        PutI32(damaged, firstChild + 4, 5);
        WriteBytes(base->IndexFilePath(), damaged);
    }
    // Lists the files the base moved aside, found by their fixed name prefix. The suffix after it
    // varies, so the tests match only the prefix.
    std::vector<std::string> SetAsideFiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("USERDOC.KVL.damaged-", 0) == 0) names.push_back(name);
        }
        return names;
    }
};

// With the tree file damaged, the good backup {A, B} is loaded. The damaged bytes are moved aside
// under a new name, and the report carries that path in its message. The recovered tree is written
// as the tree file, so the next open is Clean, while the backup keeps its bytes.
TEST_F(UserRecoveryTest, FallsBackToAGoodBackupAndSetsTheDamagedFileAside) {
    auto r = Reopen();
    const UserBaseLoadReport& report = r->base->LoadReport();
    EXPECT_EQ(report.outcome, UserBaseLoadReport::Outcome::FromBackup);
    EXPECT_EQ(Texts(r->base->RootNode()), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(SetAsideFiles().size(), 1u);
    EXPECT_EQ(report.setAsideFile, folder + SetAsideFiles()[0]);
    EXPECT_EQ(ReadBytes(report.setAsideFile), damaged);
    EXPECT_EQ(report.message, "<userDocFromBak " + report.setAsideFile + ">");
    // The recovered tree is the tree file now; the backup is untouched.
    EXPECT_EQ(ReadBytes(r->base->BackupFilePath()), goodBackup);
    EXPECT_EQ(Reopen()->base->LoadReport().outcome, UserBaseLoadReport::Outcome::Clean);
}

// With no backup, or one of five unreadable bytes, only the root that was read before A's record
// survives. The damaged file is written back in each round because the round before moved it
// aside. Both rounds leave their own set-aside copy, each with the damaged bytes.
TEST_F(UserRecoveryTest, WithoutAGoodBackupKeepsWhatCouldBeRead) {
    for (bool backupPresent : {false, true}) {
        fs::remove(folder + "USERDOC.BAK");
        if (backupPresent) WriteBytes(folder + "USERDOC.BAK", {1, 2, 3, 4, 5});
        WriteBytes(folder + "USERDOC.KVL", damaged);
        auto r = Reopen();
        const UserBaseLoadReport& report = r->base->LoadReport();
        EXPECT_EQ(report.outcome, UserBaseLoadReport::Outcome::Partial) << backupPresent;
        EXPECT_EQ(r->base->RootNode()->Text(), "Mine");
        EXPECT_EQ(r->base->RootNode()->Count(), 0) << backupPresent;
        EXPECT_EQ(report.message, "<userDocPartial " + report.setAsideFile + ">");
    }
    // Set aside twice within a second: the first is never overwritten.
    const std::vector<std::string> names = SetAsideFiles();
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(folder + name), damaged);
}

// Two bytes cannot even hold NextId. The base starts with a new root, still placed under the
// catalogue node.
TEST_F(UserRecoveryTest, AnUnreadableHeaderGivesANewRoot) {
    WriteBytes(folder + "USERDOC.KVL", {1, 2});
    fs::remove(folder + "USERDOC.BAK");
    auto r = Reopen();
    EXPECT_EQ(r->base->LoadReport().outcome, UserBaseLoadReport::Outcome::Partial);
    EXPECT_EQ(r->base->RootNode()->Text(), "Mine");
    EXPECT_EQ(r->base->RootNode()->Parent(), r->tree.GetFirstNode());
}

// The recovered backup's NextId is below an existing body file. NextId is raised to one past the
// highest body found, 10000041 + 1.
TEST_F(UserRecoveryTest, NewIdentifiersStayAboveEveryKnownBody) {
    // The backup is older than a document whose body exists.
    fs::create_directories(folder + "USERDOC");
    WriteBytes(folder + "USERDOC/10000041", {'x'});
    auto r = Reopen();
    EXPECT_EQ(r->base->NextId(), 10000042);
}

// Temporary files are the dot-prefixed names with a six-character suffix, both beside the tree
// file and among the bodies. They are removed on opening, while the real body file 10000000 is
// kept.
TEST_F(UserBaseTest, StaleTemporaryFilesAreRemovedAtStart) {
    { Open(); }
    fs::create_directories(folder + "USERDOC");
    for (const char* name :
         {".USERDOC.KVL.a1B2c3", ".USERDOC.BAK.zzzzzz", "USERDOC/.10000000.Qw3rty"})
        WriteBytes(folder + name, {0});
    WriteBytes(folder + "USERDOC/10000000", {'k'});
    Reopen();
    EXPECT_FALSE(fs::exists(folder + ".USERDOC.KVL.a1B2c3"));
    EXPECT_FALSE(fs::exists(folder + ".USERDOC.BAK.zzzzzz"));
    EXPECT_FALSE(fs::exists(folder + "USERDOC/.10000000.Qw3rty"));
    EXPECT_TRUE(fs::exists(folder + "USERDOC/10000000"));
}

} // namespace
} // namespace kvelo::testing
