// Reads a record tree from arbitrary bytes (the first byte picks the record
// class), writes it back and reads that again: the second write must equal
// the first and be read whole. Then the same bytes as a bookmark file and as
// a user base's tree file, which must load without throwing. Any exception
// other than a documented read failure, a crash, a hang or a leak is a finding.
#include "FuzzInput.h"

#include "bases/BookBase.h"
#include "bases/TreeSerial.h"
#include "bases/UserBase.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

std::string workDir;

std::vector<uint8_t> Write(const kvelo::TTreeNode& node) {
    kvelo::TMemoryStream stream;
    kvelo::WriteTreeNode(stream, node);
    return stream.Bytes();
}

void RoundTrip(kvelo::RecordClass recordClass, const uint8_t* data, size_t size) {
    kvelo::TTreeNodes first;
    kvelo::TByteViewStream input(data, size);
    kvelo::TTreeNode* top = nullptr;
    try {
        top = kvelo::ReadTreeNode(recordClass, input, first, nullptr);
    } catch (const std::runtime_error&) {
        return; // a damaged record or a short stream: documented
    }
    const std::vector<uint8_t> written = Write(*top);
    kvelo::TTreeNodes second;
    kvelo::TByteViewStream again(written.data(), written.size());
    kvelo::TTreeNode* copy = kvelo::ReadTreeNode(recordClass, again, second, nullptr);
    if (again.Position() != again.Size() || Write(*copy) != written) std::abort();
}

void LoadFiles(const uint8_t* data, size_t size) {
    kvelo::fuzz::WriteOrRemove(workDir + "bookmark.kvl", kvelo::fuzz::Bytes(data, data + size));
    kvelo::fuzz::WriteOrRemove(workDir + "USERDOC.KVL", kvelo::fuzz::Bytes(data, data + size));
    std::filesystem::remove(workDir + "USERDOC.BAK");
    kvelo::TTreeNodes books, tree;
    kvelo::TBookBase bookmarks(books, workDir);
    kvelo::TUserBase user(workDir, tree.AddChild(nullptr, "c"), "Mine");
    // The damaged file is set aside under a new name each time: keep the folder small.
    for (const auto& entry : std::filesystem::directory_iterator(workDir))
        std::filesystem::remove(entry.path());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workDir = kvelo::fuzz::MakeWorkDir("fuzz_tree_record") + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const kvelo::RecordClass recordClass =
        data[0] & 1 ? kvelo::TUserDocInfo::New : kvelo::TDocInfo::New;
    RoundTrip(recordClass, data + 1, size - 1);
    LoadFiles(data + 1, size - 1);
    return 0;
}
