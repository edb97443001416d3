// The tree-serialization record of the user base and the bookmark file: one
// record per node, depth first, little-endian.
//
//   offset 0   i32  C, the number of child records that follow (the node's
//                   children that are not hidden)
//   offset 4   i32  C again; two different values mark a damaged record
//   offset 8   u8   image index (low 8 bits)
//   offset 9   u8   selected image index (low 8 bits)
//   offset 10  2    reserved (written as zeros, ignored)
//   offset 12  i32  L, the length of the text
//   offset 16  L    the text, code page 1251, no terminator
//   16 + L          the record's payload (TDocInfo 12 bytes, TUserDocInfo 33)
//   then            the C child records
#pragma once

#include "bases/BaseErrors.h"
#include "bases/DocInfo.h"

namespace kvelo {

class TStream;
class TTreeNode;
class TTreeNodes;

inline constexpr size_t TreeRecordHeaderBytes = 16;
// Longer texts are cut to this many bytes when read.
inline constexpr size_t TreeNodeTextLimit = 255;
// Records nested deeper than this (the top record is level 1) are refused:
// the tree's own recursive operations (destruction, sorting) must stay
// within the stack whatever a file holds.
inline constexpr size_t TreeDepthLimit = 1000;

// Writes `node` and its non-hidden subtree as tree-serialization records
// (`node` itself is written even when hidden). Every node written must own
// a TDocInfo record; a node without one throws EStreamError.
void WriteTreeNode(TStream& stream, const TTreeNode& node);

// Reads one record tree as the last child of `parent` in `tree` (parent
// null: a top-level node) and returns its top node. Throws EBaseError
// "errTree" (text through `messages`) on a damaged record: two counts that
// differ, a negative count or length, a text longer than the rest of the
// stream, or more pending child records than the rest of the stream can
// hold, or nesting deeper than TreeDepthLimit. Throws EReadError at the end of the stream. Nothing
// is allocated from a count or length before it has been checked against the stream. On a throw the
// nodes read so far stay in the tree.
TTreeNode* ReadTreeNode(RecordClass recordClass, TStream& stream, TTreeNodes& tree,
                        TTreeNode* parent, const MessageLookup& messages = {});

} // namespace kvelo
