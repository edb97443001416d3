/*
 * Turns a BaseSpec into the bytes of a packed base and, for companion storage, of a companion
 * file. WriteBase lays the base out in order: a zeroed header with its fixed fields, the folder
 * tree, one record per document, the document table and the indexes. The companion gets its
 * header, compressed bodies and companion table first, so each record can carry its body's
 * placement. Fields that are unknown when first written are left as placeholders and patched later
 * through ByteWriter's Put calls. Last, each file is scrambled from the end of its header on when
 * its key is nonzero.
 */
#include "BaseWriter.h"

#include "BaseIndexes.h"
#include "BasePacker.h"
#include "ByteWriter.h"
#include "Scramble.h"

#include <zlib.h>

#include <map>

namespace kvelo::pack {
namespace {

namespace h = BaseHeaderLayout;
namespace c = CompanionHeaderLayout;
namespace t = TreeRecordLayout;

// ---- folder tree ------------------------------------------------------------

// Writes folder blocks: a folder's block lists its children's tree records;
// the blocks of sub-folders follow their parent's block. Remembers where each
// node's tree record went, so document records can point at their node.
class TreeWriter {
public:
    explicit TreeWriter(ByteWriter& out) : out_(out) {}

    // Writes the top-level block at the current position.
    void WriteRoot(const std::vector<NodeSpec>& top) { writeBlock(top, 0, std::nullopt); }

    // Offset of the first tree record of each document, in depth-first order of the tree.
    std::map<int32_t, int32_t> FirstTreePositions(const std::vector<NodeSpec>& top) const {
        std::map<int32_t, int32_t> first;
        collectFirst(top, first);
        return first;
    }

private:
    int32_t writeBlock(const std::vector<NodeSpec>& nodes, int32_t parentPos,
                       std::optional<int32_t> key);
    int32_t writeRecord(const NodeSpec& node, int32_t parentPos);
    void collectFirst(const std::vector<NodeSpec>& nodes, std::map<int32_t, int32_t>& first) const;

    ByteWriter& out_;
    // Maps each node's address to the position of its tree record, so the tree vector must stay
    // unchanged between WriteRoot and FirstTreePositions.
    std::map<const NodeSpec*, int32_t> recordPos_;
};

// A block is a u8 child count, a 4-byte key and the children's tree records. Sub-folder blocks are
// appended only after all records of the current block, in child order and depth first, so a
// folder's whole subtree is written before its next sibling folder's block.
int32_t TreeWriter::writeBlock(const std::vector<NodeSpec>& nodes, int32_t parentPos,
                               std::optional<int32_t> key) {
    const int32_t blockPos = out_.Pos();
    out_.U8(static_cast<uint8_t>(nodes.size()));
    // Without an explicit key the block's own position serves as its key, and the top-level block
    // always gets that.
    out_.I32(key.value_or(blockPos));
    for (const NodeSpec& node : nodes)
        recordPos_[&node] = writeRecord(node, parentPos);
    for (const NodeSpec& node : nodes) {
        if (!node.isFolder) continue;
        const int32_t recordPos = recordPos_[&node];
        const int32_t childPos = writeBlock(node.children, recordPos, node.key);
        out_.PutI32(t::ChildPos, childPos, recordPos);
        // The folder record's DocId gets the same value that heads its child block: its key, or
        // else that block's position. ChildPos gets the block's position.
        out_.PutI32(t::DocId, node.key.value_or(childPos), recordPos);
    }
    return blockPos;
}

// Record layout: 4-byte doc id (0 for folders until patched), 4-byte parent record position,
// 4-byte child block position, image byte, selected byte, two zero bytes, a 4-byte name length and
// the name bytes.
int32_t TreeWriter::writeRecord(const NodeSpec& node, int32_t parentPos) {
    const int32_t pos = out_.Pos();
    out_.I32(node.isFolder ? 0 : node.docId); // a folder's key is patched in with its block
    out_.I32(parentPos);
    out_.I32(0); // ChildPos, patched for folders
    out_.U8(node.image);
    out_.U8(node.selected);
    out_.Zeros(2);
    out_.I32(static_cast<int32_t>(node.name.size()));
    out_.Bytes(node.name);
    return pos;
}

// Walks nodes depth first, which differs from the order blocks lie in the file. emplace keeps the
// first record found, so a document placed in several nodes points at its first one. WriteRoot
// must run first, since at throws for a node without a recorded position.
void TreeWriter::collectFirst(const std::vector<NodeSpec>& nodes,
                              std::map<int32_t, int32_t>& first) const {
    for (const NodeSpec& node : nodes) {
        if (node.isFolder)
            collectFirst(node.children, first);
        else
            first.emplace(node.docId, recordPos_.at(&node));
    }
}

// ---- bodies -----------------------------------------------------------------

struct CompanionPlacement {
    int32_t bodyPos = 0;
    int32_t attachOffset = 0; // relative to bodyPos; 0 = none
};

// Writes each document's compressed body (and attached stream) after the
// companion header, then the companion table.
std::vector<CompanionPlacement> writeCompanionBodies(const BaseSpec& spec, ByteWriter& out) {
    std::vector<CompanionPlacement> placements;
    for (const DocumentSpec& doc : spec.documents) {
        CompanionPlacement place;
        place.bodyPos = out.Pos();
        // zlib output is never empty, so an attach always lies at a positive offset from its body,
        // which lets 0 mean no attach.
        out.Bytes(Deflate(doc.body));
        if (doc.attach) {
            place.attachOffset = out.Pos() - place.bodyPos;
            out.Bytes(Deflate(*doc.attach));
        }
        placements.push_back(place);
    }
    // The table's offset is known only now, so the header field is patched just before the table
    // is appended.
    out.PutI32(c::CompanionTableOffset, out.Pos());
    out.PutU16(c::CompanionCount, static_cast<uint16_t>(spec.documents.size()));
    for (size_t i = 0; i < spec.documents.size(); ++i) {
        out.I32(spec.documents[i].id);
        out.I32(placements[i].bodyPos);
    }
    return placements;
}

// ---- document records -------------------------------------------------------

void writeCompanionTail(const DocumentSpec& doc, const CompanionPlacement& place, ByteWriter& out) {
    out.CountedString(doc.comment);
    out.I32(place.attachOffset);
    if (place.attachOffset > 0) out.CountedString(doc.sourceType);
    out.U8(doc.richView ? DocRecordLayout::RichViewFlag : 0);
}

// Writes every document record; returns their offsets in document table order.
std::vector<int32_t> writeRecords(const BaseSpec& spec, const std::map<int32_t, int32_t>& treePos,
                                  const std::vector<CompanionPlacement>& companion,
                                  ByteWriter& out) {
    // Each record holds the position of the document's first tree record, the date and the counted
    // title. After that come either the companion fields or, in a self-contained base, the
    // deflated body with no length before it.
    std::vector<int32_t> offsets;
    for (size_t i = 0; i < spec.documents.size(); ++i) {
        const DocumentSpec& doc = spec.documents[i];
        offsets.push_back(out.Pos());
        out.I32(treePos.at(doc.id));
        out.Date(doc.date);
        out.CountedString(doc.title);
        if (spec.storage == Storage::Companion)
            writeCompanionTail(doc, companion[i], out);
        else
            out.Bytes(Deflate(doc.body));
    }
    return offsets;
}

void writeDocTable(const BaseSpec& spec, const std::vector<int32_t>& recordOffsets,
                   ByteWriter& out) {
    // The header gets the table's offset and a u16 count. The manifest caps documents at 65,535,
    // so the count fits.
    out.PutI32(h::DocTableOffset, out.Pos());
    out.PutU16(h::DocCount, static_cast<uint16_t>(spec.documents.size()));
    for (size_t i = 0; i < spec.documents.size(); ++i) {
        out.I32(spec.documents[i].id);
        out.I32(recordOffsets[i]);
    }
}

// ---- headers ----------------------------------------------------------------

void writeBaseHeader(const BaseSpec& spec, ByteWriter& out) {
    // Zeroing the whole header first means every Put below, and every later patch of an offset,
    // lands on bytes that already exist.
    out.Zeros(h::Size);
    out.PutI32(h::Magic, static_cast<int32_t>(h::MagicValue));
    // The name goes in as one length byte followed by its bytes, and the manifest keeps names at
    // 255 bytes or fewer.
    out.PutBytes(h::BaseName, std::string(1, static_cast<char>(spec.name.size())) + spec.name);
    out.PutI32(h::ScrambleKey, spec.scrambleKey);
    out.PutU8(h::ModeA, spec.modeA);
    out.PutU8(h::Language, spec.language);
    out.PutU8(h::ModeB, spec.modeB);
    out.PutI32(h::RecordCount, spec.recordCount);
}

void writeCompanionHeader(const BaseSpec& spec, ByteWriter& out) {
    out.Zeros(c::Size);
    // Only whether a companion key is set is stored, as 1 or 0, not the key itself.
    out.PutI32(c::CompanionKeyField, spec.companionKey != 0 ? 1 : 0);
    out.PutDate(c::BaseDate, spec.baseDate);
}

} // namespace

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
    // compressBound sizes the buffer for the worst case. compress2 replaces size with the byte
    // count actually produced, and the resize trims to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw PackError("zlib could not compress a body");
    out.resize(size);
    return out;
}

PackedBase WriteBase(const BaseSpec& spec) {
    ByteWriter base;
    writeBaseHeader(spec, base);

    std::optional<ByteWriter> companion;
    std::vector<CompanionPlacement> placements;
    if (spec.storage == Storage::Companion) {
        companion.emplace();
        writeCompanionHeader(spec, *companion);
        placements = writeCompanionBodies(spec, *companion);
    }

    // Only the header has been written so far, so the root block starts right after it.
    base.PutI32(h::RootFolderOffset, base.Pos());
    TreeWriter tree(base);
    tree.WriteRoot(spec.tree);
    // FirstTreePositions reads positions that WriteRoot recorded, so it must come after it.
    const auto records = writeRecords(spec, tree.FirstTreePositions(spec.tree), placements, base);
    writeDocTable(spec, records, base);
    WriteIndexes(spec, base, companion ? &*companion : nullptr);

    PackedBase out;
    out.base = std::move(base.Data());
    // Scrambling starts past the header so the header stays plain. Only the low 16 bits of the
    // base key are passed.
    if (spec.scrambleKey != 0)
        ScrambleFrom(out.base, h::Size, static_cast<uint16_t>(spec.scrambleKey));
    if (companion) {
        out.companion = std::move(companion->Data());
        if (spec.companionKey != 0) ScrambleFrom(*out.companion, c::Size, spec.companionKey);
    }
    return out;
}

} // namespace kvelo::pack
