/*
 * Writes and reads tree-serialization records, both without recursion. WriteTreeNode walks depth
 * first with an explicit path stack, writing each node that is not hidden before its children.
 * ReadTreeNode rebuilds the tree with a stack of nodes still waiting for children. Before it
 * trusts any record, it checks the record's counts against the bytes left in the stream.
 */
#include "bases/TreeSerial.h"

#include "bases/NodeKinds.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"

#include <vector>

namespace kvelo {
namespace {

// Counts only the children that IsHide lets through, the same ones WriteTreeNode writes, so the
// stored count matches the records that follow.
int VisibleChildCount(const TTreeNode& node) {
    int count = 0;
    for (int i = 0; i < node.Count(); ++i)
        if (!IsHide(node.Item(i))) ++count;
    return count;
}

void WriteRecord(TStream& stream, const TTreeNode& node) {
    const TDocInfo* record = NodeRecord(&node);
    if (!record) throw EStreamError("A tree node without a record cannot be written");
    const int32_t children = VisibleChildCount(node);
    stream.WriteI32(children);
    // The count is written twice; ReadHeader refuses a record whose two copies differ.
    stream.WriteI32(children);
    stream.WriteU8(static_cast<uint8_t>(node.ImageIndex()));
    stream.WriteU8(static_cast<uint8_t>(node.SelectedIndex()));
    stream.WriteU16(0);
    stream.WriteI32(static_cast<int32_t>(node.Text().size()));
    stream.WriteBytes(node.Text());
    record->SaveToStream(stream);
}

// The payload size of the record class: what one of its records writes.
int64_t PayloadBytes(RecordClass recordClass) {
    // Serialises a fresh record into memory just to learn how many bytes its payload takes.
    TMemoryStream sample;
    recordClass()->SaveToStream(sample);
    return sample.Size();
}

struct Header {
    int32_t children;
    uint8_t image;
    uint8_t selected;
    int32_t textLength;
};

Header ReadHeader(TStream& stream, const MessageLookup& messages) {
    Header header{};
    header.children = stream.ReadI32();
    const int32_t again = stream.ReadI32();
    header.image = stream.ReadU8();
    header.selected = stream.ReadU8();
    stream.ReadU16();
    header.textLength = stream.ReadI32();
    if (header.children != again || header.children < 0 || header.textLength < 0)
        throw EBaseError("errTree", messages);
    return header;
}

int64_t Remaining(TStream& stream) {
    return stream.Size() - stream.Position();
}

// A node whose children are still being read, and how many are left.
struct OpenNode {
    TTreeNode* node;
    int32_t childrenLeft;
};

} // namespace

void WriteTreeNode(TStream& stream, const TTreeNode& node) {
    // Depth first without recursion: a deep tree cannot exhaust the stack.
    struct Visit {
        const TTreeNode* node;
        int nextChild;
    };
    WriteRecord(stream, node);
    std::vector<Visit> path{{&node, 0}};
    while (!path.empty()) {
        Visit& top = path.back();
        if (top.nextChild >= top.node->Count()) {
            path.pop_back();
            continue;
        }
        const TTreeNode* child = top.node->Item(top.nextChild++);
        // A hidden child is skipped together with its whole subtree.
        if (IsHide(child)) continue;
        WriteRecord(stream, *child);
        path.push_back({child, 0});
    }
}

TTreeNode* ReadTreeNode(RecordClass recordClass, TStream& stream, TTreeNodes& tree,
                        TTreeNode* parent, const MessageLookup& messages) {
    // The smallest possible record: a header plus the payload, with an empty text. It bounds how
    // many announced records can still fit in the stream.
    const int64_t minRecordBytes = int64_t(TreeRecordHeaderBytes) + PayloadBytes(recordClass);
    // Records announced but not read yet, over every open level: they must
    // all fit in what is left of the stream, which also bounds the depth.
    int64_t pending = 1;
    std::vector<OpenNode> open;
    TTreeNode* top = nullptr;
    TTreeNode* into = parent;
    for (;;) {
        const Header header = ReadHeader(stream, messages);
        if (header.textLength > Remaining(stream)) throw EBaseError("errTree", messages);
        std::string text = stream.ReadBytes(size_t(header.textLength));
        std::unique_ptr<TDocInfo> record = recordClass();
        record->LoadFromStream(stream);
        --pending;
        pending += header.children;
        // With a 12-byte payload every record needs at least 28 bytes, so 10 pending records
        // require 280 bytes left in the stream, or the file is refused as damaged.
        if (pending * minRecordBytes > Remaining(stream)) throw EBaseError("errTree", messages);

        // Texts are cut only after they have been read in full, so the stream stays in step with
        // the stored length.
        if (text.size() > TreeNodeTextLimit) text.resize(TreeNodeTextLimit);
        TTreeNode* node = tree.AddChild(into, std::move(text));
        node->SetImageIndex(header.image);
        node->SetSelectedIndex(header.selected);
        node->SetObject(std::move(record));
        if (!top) top = node;

        if (header.children > 0) {
            // The node's level here is open.size() + 1. A node at level 1000 that has children is
            // refused, because its children would lie at level 1001.
            if (open.size() + 1 >= TreeDepthLimit) throw EBaseError("errTree", messages);
            open.push_back({node, header.children});
        }
        // Closes every level whose children have all been read; once none is left, the top
        // record's tree is complete.
        while (!open.empty() && open.back().childrenLeft == 0)
            open.pop_back();
        if (open.empty()) return top;
        // Counts the next record as taken before it is read and makes it a child of the innermost
        // open node.
        --open.back().childrenLeft;
        into = open.back().node;
    }
}

} // namespace kvelo
