// The save paths of the user's data killed at random moments: after every
// kill each file is a whole old or a whole new version, and the next start
// reads it cleanly and leaves no temporary file behind.
#include "BaseFixture.h"

#include "bases/BookBase.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvelo::testing {
namespace {

namespace fs = std::filesystem;

// Two hundred trials take the three save paths in turn through trial % 3, so each path is killed
// about 66 times.
constexpr int Trials = 200;
// The child names each new node from the list's current count, so emptying the list starts the
// names again at n0 or b0, and any whole saved list holds a numbered run.
constexpr int MaxNodes = 30; // the folder and the bookmark list are emptied at this size

// Body version k: "v<k>:" and a fill whose length and letter depend on k.
std::string BodyVersion(int k) {
    // Worked example: k = 3 gives "v3:" followed by 500 + 111 = 611 letters 'd', so a file cut
    // short or mixing two versions no longer equals the string built for its number.
    std::string body = "v" + std::to_string(k) + ":";
    body.append(size_t(500 + (k * 37) % 3000), char('a' + k % 26));
    return body;
}

// The size check comes before body[0] is read; the version number between 'v' and the colon is
// parsed, and the whole body must equal the one rebuilt from it.
bool IsBodyVersion(const std::string& body) {
    const size_t colon = body.find(':');
    if (body.size() < 2 || body[0] != 'v' || colon == std::string::npos) return false;
    return body == BodyVersion(std::stoi(body.substr(1, colon - 1)));
}

TTreeNode* AddNode(TTreeNode* parent, const std::string& text, int image, int32_t docId,
                   RecordClass recordClass) {
    // The record made by recordClass is moved into the node, so the node holds it from here on.
    TTreeNode* node = parent->Owner().AddChild(parent, text);
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
    auto record = recordClass();
    record->DocId = docId;
    node->SetObject(std::move(record));
    return node;
}

// The names n0 .. n<count-1>, whatever their order.
bool IsNumberedRun(const TTreeNode* node, char letter) {
    // A set makes the order irrelevant; since it has at most Count() names and must contain all of
    // n0 to n<Count()-1>, it holds exactly those, with no duplicate and no stray name.
    std::set<std::string> names;
    for (int i = 0; i < node->Count(); ++i)
        names.insert(node->Item(i)->Text());
    for (int i = 0; i < node->Count(); ++i)
        if (!names.count(letter + std::to_string(i))) return false;
    return true;
}

enum class SavePath { UserTree, Body, Bookmarks };

// The child: loads the user's data as a start would, tells the parent it is
// ready, then saves new versions along one path until it is killed.
[[noreturn]] void SaveForever(const std::string& folder, SavePath path, int firstVersion,
                              int readyFd) {
    TTreeNodes tree, books;
    TUserBase user(folder, tree.AddChild(nullptr, "c"), "Mine");
    TBookBase bookmarks(books, folder);
    TTreeNode* root = user.RootNode();
    // Only the first start finds an empty base and creates the folder and one document; later
    // trials reload whatever the earlier kills left, and the code below expects the folder at
    // index 0 and the document at index 1.
    if (root->Count() == 0) {
        AddNode(root, "F", image::Folder, 0, TUserDocInfo::New);
        AddNode(root, "doc", image::Document, user.NewDocId(), TUserDocInfo::New);
        user.SaveTree(root);
    }
    TTreeNode* folderNode = root->Item(0);
    const int32_t docId = NodeRecord(root->Item(1))->DocId;
    TTreeNode* bookRoot = bookmarks.RootNode();
    const char ready = 1;
    // The ready byte is sent only after loading, so the parent's random delay falls within the
    // save loop; exit codes 2, 3 and 4 mark the child's own failures, which the parent's
    // WIFSIGNALED check then reports.
    if (::write(readyFd, &ready, 1) != 1) ::_exit(2);
    // Starting at trial * 1000 gives each trial's versions distinct numbers.
    for (int k = firstVersion;; ++k) {
        switch (path) {
        case SavePath::UserTree:
            if (folderNode->Count() >= MaxNodes) folderNode->DeleteChildren();
            AddNode(folderNode, "n" + std::to_string(folderNode->Count()), image::Folder, 0,
                    TUserDocInfo::New);
            user.SaveTree(root);
            break;
        case SavePath::Body: {
            // The document is selected again before every body write.
            if (!user.SelectDoc(docId)) ::_exit(3);
            const std::string body = BodyVersion(k);
            TMemoryStream stream(std::vector<uint8_t>(body.begin(), body.end()));
            user.SetDocStream(stream);
            break;
        }
        case SavePath::Bookmarks:
            if (bookRoot->Count() >= MaxNodes) bookRoot->DeleteChildren();
            // Each bookmark carries k as its DocId.
            AddNode(bookRoot, "b" + std::to_string(bookRoot->Count()), image::Document, k,
                    TDocInfo::New);
            bookmarks.SetModified();
            // The change is marked and flushed at once; a failed flush ends the child with code 4.
            if (!bookmarks.Flush()) ::_exit(4);
            break;
        }
    }
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    // The error_code form of directory_iterator yields no entries instead of throwing when a
    // directory is missing, as it is before the first save; names starting with '.' count as
    // temporaries.
    for (const std::string& dir : {folder, folder + "USERDOC/"}) {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(dir, error))
            if (e.path().filename().string()[0] == '.') names.push_back(e.path().string());
    }
    return names;
}

TEST(CrashSafety, KilledSavesLeaveWholeFilesAndNoTemporaryThatIsRead) {
    TempFolder dir;
    const std::string folder = dir.Path() + "/";
    // A fixed seed makes the same delays repeat on every run.
    std::mt19937 random(20261212);
    // A few saves' worth: each replaces a file with two syncs.
    std::uniform_int_distribution<int> delayUs(0, 40000);

    // The one document's body (the first identifier).
    const std::string bodyFile = folder + "USERDOC/" + std::to_string(TUserBase::FirstUserId);
    // Each flag records whether its file existed after the previous trial; once true, the later
    // trials require that file to stay present and whole.
    bool treeWritten = false, bodyWritten = false, bookmarksWritten = false;
    for (int trial = 0; trial < Trials; ++trial) {
        const SavePath path = SavePath(trial % 3);
        int ready[2];
        // The pipe carries the child's ready byte; the child keeps only its write end.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            try {
                SaveForever(folder, path, trial * 1000, ready[1]);
            } catch (...) {
                ::_exit(1); // never back into the test runner
            }
        }
        ::close(ready[1]);
        // Because the parent has closed its write end, the read returns 0 if the child dies before
        // signalling, which fails the assertion instead of blocking.
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not start, trial " << trial;
        ::close(ready[0]);
        // The delay is 0 to 40 ms, covering a few saves.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only a signal may end the child; any _exit code means it failed on its own.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, trial " << trial;

        // Each body file is one whole version.
        if (bodyWritten) {
            // Once a body file exists, no later kill may remove it.
            ASSERT_TRUE(fs::exists(bodyFile)) << "trial " << trial;
        }
        bodyWritten = fs::exists(bodyFile);
        std::error_code error;
        // Every body file that does not start with '.' must be one whole version; dot files are
        // temporaries and are checked after the load below.
        for (const auto& e : fs::directory_iterator(folder + "USERDOC/", error)) {
            if (e.path().filename().string()[0] == '.') continue;
            const std::vector<uint8_t> bytes = ReadBytes(e.path().string());
            ASSERT_TRUE(IsBodyVersion(std::string(bytes.begin(), bytes.end())))
                << e.path() << ", trial " << trial;
        }
        // The next start reads both trees whole and removes the temporaries.
        TTreeNodes tree, books;
        // Constructing the base loads it the way a start would.
        TUserBase user(folder, tree.AddChild(nullptr, "c"), "Mine");
        // A clean load must stay clean from then on; before the first clean load, a missing tree
        // is allowed, but falling back to the backup is not. A partial load is refused every time.
        const auto outcome = user.LoadReport().outcome;
        // Once written, a file is never missing again.
        if (treeWritten)
            ASSERT_EQ(outcome, UserBaseLoadReport::Outcome::Clean)
                << "trial " << trial << ": " << user.LoadReport().message;
        else
            ASSERT_NE(outcome, UserBaseLoadReport::Outcome::FromBackup) << "trial " << trial;
        ASSERT_NE(outcome, UserBaseLoadReport::Outcome::Partial) << "trial " << trial;
        treeWritten = outcome == UserBaseLoadReport::Outcome::Clean;
        // A loaded tree is either empty or exactly the folder and the document, with the folder
        // holding a numbered run.
        if (user.RootNode()->Count() > 0) {
            ASSERT_EQ(user.RootNode()->Count(), 2) << "trial " << trial;
            ASSERT_TRUE(IsNumberedRun(user.RootNode()->Item(0), 'n')) << "trial " << trial;
        }
        // When a backup exists, it must parse to its very end: one leading 32-bit value is
        // skipped, the nodes are read, and any leftover bytes or a throw from a truncated file
        // counts as damage.
        if (fs::exists(user.BackupFilePath())) {
            TTreeNodes backup;
            bool clean = true;
            try {
                const std::vector<uint8_t> bytes = ReadBytes(user.BackupFilePath());
                TByteViewStream stream(bytes.data(), bytes.size());
                stream.ReadI32();
                user.LoadNodes(stream, backup.AddChild(nullptr, "c"));
                clean = stream.Position() == stream.Size();
            } catch (const std::exception&) {
                clean = false;
            }
            ASSERT_TRUE(clean) << "USERDOC.BAK, trial " << trial;
        }
        // The bookmark file is read before TBookBase loads it, so the test checks the bytes the
        // kill left on disk.
        const std::vector<uint8_t> bookFile = fs::exists(folder + "bookmark.kvl")
                                                  ? ReadBytes(folder + "bookmark.kvl")
                                                  : std::vector<uint8_t>{};
        TBookBase bookmarks(books, folder);
        if (bookmarksWritten) {
            // Once written, the file keeps at least its leading 4-byte count.
            ASSERT_GE(bookFile.size(), 4u) << "bookmark.kvl, trial " << trial;
        }
        bookmarksWritten = !bookFile.empty();
        if (!bookFile.empty()) {
            // The first 32-bit value is the count of saved bookmarks, and the loaded list must
            // have that many.
            const int32_t count = GetI32(bookFile, 0);
            ASSERT_EQ(bookmarks.RootNode()->Count(), count) << "bookmark.kvl, trial " << trial;
            ASSERT_TRUE(IsNumberedRun(bookmarks.RootNode(), 'b')) << "trial " << trial;
        }
        // After both loads, no dot file is left in either directory.
        ASSERT_TRUE(TemporaryFiles(folder).empty()) << "trial " << trial;
    }
}

} // namespace
} // namespace kvelo::testing
