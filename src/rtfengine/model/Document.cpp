/*
 * Implements the document's font table, bookmark list, block numbering, appending and cloning.
 * Bookmarks keep two indexes in step: byKey_, ordered by upper-cased name, for lookup and list
 * order, and keysByBlock_ for the names of one block. NumberBlock walks tables depth first, so
 * blocks in cells get consecutive document indexes. TSectionList::Add and Renumber carry
 * nextIndex_ through NumberBlock. AppendDocument maps the other document's font positions into
 * this font table before moving its blocks. Clone pairs old and new blocks so that bookmarks can
 * be repointed at the copies.
 */
#include "rtfengine/model/Document.h"

#include "platform/Cp1251.h"

#include <algorithm>

namespace kvelo {

int32_t TFontTable::Add(const std::string& key) {
    const auto position = static_cast<int32_t>(entries_.size());
    entries_.push_back(Entry{key, TMyFont{}});
    // The entry's font records its own position, so runs copied from it already refer back to this
    // entry.
    entries_.back().Font.FontTableIndex = position;
    // emplace keeps an existing key, so Find returns the first entry with that key; a later
    // duplicate can be reached only by position.
    firstByKey_.emplace(key, position);
    return position;
}

int32_t TFontTable::Find(const std::string& key) const {
    auto it = firstByKey_.find(key);
    return it == firstByKey_.end() ? -1 : it->second;
}

void TFontTable::Clear() {
    entries_.clear();
    firstByKey_.clear();
}

bool TBookmarkList::Add(const std::string& name, const TSectionBase* block) {
    std::string key = AnsiUpperCase(name);
    // Keys are upper-cased, so "Abc" and "ABC" collide; on a duplicate, neither index is touched.
    if (!byKey_.emplace(key, Entry{name, block}).second) return false;
    keysByBlock_.emplace(block, std::move(key));
    return true;
}

bool TBookmarkList::Remove(const std::string& name) {
    auto it = byKey_.find(AnsiUpperCase(name));
    // Lookup ignores case, but the stored spelling must match exactly: with "Intro" stored,
    // Remove("INTRO") returns false.
    if (it == byKey_.end() || it->second.Name != name) return false;
    // A block may hold several names, so only the pair with this key is erased from the multimap.
    auto [first, last] = keysByBlock_.equal_range(it->second.Block);
    for (auto k = first; k != last; ++k)
        if (k->second == it->first) {
            keysByBlock_.erase(k);
            break;
        }
    byKey_.erase(it);
    return true;
}

const TSectionBase* TBookmarkList::Find(const std::string& name) const {
    auto it = byKey_.find(AnsiUpperCase(name));
    return it == byKey_.end() ? nullptr : it->second.Block;
}

std::vector<std::string> TBookmarkList::NamesOf(const TSectionBase* block) const {
    std::vector<std::string> keys;
    auto [first, last] = keysByBlock_.equal_range(block);
    for (auto it = first; it != last; ++it)
        keys.push_back(it->second);
    // Sorting the upper-cased keys yields byKey_'s order, which is the list order.
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> names;
    for (const auto& key : keys)
        names.push_back(byKey_.at(key).Name);
    return names;
}

std::vector<std::pair<std::string, const TSectionBase*>> TBookmarkList::Entries() const {
    std::vector<std::pair<std::string, const TSectionBase*>> entries;
    entries.reserve(byKey_.size());
    for (const auto& [key, entry] : byKey_)
        entries.emplace_back(entry.Name, entry.Block);
    return entries;
}

void TBookmarkList::Clear() {
    byKey_.clear();
    keysByBlock_.clear();
}

void TBookmarkList::Remap(const std::unordered_map<const TSectionBase*, const TSectionBase*>& map) {
    for (auto it = byKey_.begin(); it != byKey_.end();) {
        auto found = map.find(it->second.Block);
        if (found == map.end()) {
            // erase returns the next iterator, so the loop advances by hand only when the entry is
            // kept.
            it = byKey_.erase(it);
        } else {
            it->second.Block = found->second;
            ++it;
        }
    }
    // The reverse index is rebuilt from scratch because its keys were the old block pointers.
    keysByBlock_.clear();
    for (const auto& [key, entry] : byKey_)
        keysByBlock_.emplace(entry.Block, key);
}

int32_t NumberBlock(TSectionBase& block, int32_t index) {
    block.FirstIndex = index;
    // A table shares its FirstIndex with its first cell block. For example, a table at 10 whose
    // cells hold paragraphs of length 3 and 4 numbers them 10 and 13 and returns 17.
    if (block.Kind() != TBlockKind::Table) return index + block.Length();
    auto& table = static_cast<TRtfTable&>(block);
    int32_t next = index;
    for (auto& row : table.Rows)
        for (auto& cell : row->Cells) {
            // Cells for which IsPlaceholder holds get no indexes and add nothing to the count.
            if (cell.IsPlaceholder()) continue;
            for (auto& inner : cell.Content.Blocks)
                next = NumberBlock(*inner, next);
        }
    return next;
}

void ForEachBlockDeep(const TCell& cell, const std::function<void(const TSectionBase&)>& f) {
    for (const auto& block : cell.Blocks) {
        f(*block);
        if (block->Kind() != TBlockKind::Table) continue;
        static_cast<const TRtfTable&>(*block).ForEachContentCell(
            [&](const TCellObj& c) { ForEachBlockDeep(c.Content, f); });
    }
}

namespace {

// Position in `table` of the face `font` names (name and character set),
// added when missing.
int32_t FontPosition(TFontTable& table, const TMyFont& font) {
    // Only name and charset are compared; size, style and colour do not make a new entry.
    for (size_t i = 0; i < table.Count(); ++i)
        if (table[i].Font.Name == font.Name && table[i].Font.Charset == font.Charset)
            return static_cast<int32_t>(i);
    // The new entry's key is its own position as decimal text.
    const int32_t position = table.Add(std::to_string(table.Count()));
    table[position].Font.Name = font.Name;
    table[position].Font.Charset = font.Charset;
    return position;
}

void RemapFonts(TCell& cell, const std::vector<int32_t>& positions) {
    for (auto& block : cell.Blocks) {
        if (block->IsParagraph()) {
            for (TFontObj& run : static_cast<TSection&>(*block).Fonts) {
                const int32_t old = run.Font.FontTableIndex;
                // Positions outside the table, such as -1 for no font, are left unchanged.
                if (old >= 0 && static_cast<size_t>(old) < positions.size())
                    run.Font.FontTableIndex = positions[old];
            }
        } else if (block->Kind() == TBlockKind::Table) {
            for (auto& row : static_cast<TRtfTable&>(*block).Rows)
                for (auto& c : row->Cells)
                    RemapFonts(c.Content, positions);
        }
    }
}

} // namespace

void AppendDocument(TSectionList& document, TSectionList& other) {
    std::vector<int32_t> positions;
    for (size_t i = 0; i < other.FontTable.Count(); ++i)
        positions.push_back(FontPosition(document.FontTable, other.FontTable[i].Font));
    RemapFonts(other, positions);
    // Bookmarks are read before the blocks move; their pointers stay valid because only the owning
    // unique_ptrs move.
    const auto bookmarks = other.Bookmarks.Entries();
    for (auto& block : other.Blocks)
        document.Add(std::move(block));
    for (const auto& [name, block] : bookmarks)
        document.Bookmarks.Add(name, block);
    // This empties other's list, which still holds the moved-from null pointers.
    other.ClearDocument();
}

TSectionBase& TSectionList::Add(std::unique_ptr<TSectionBase> block) {
    TSectionBase& added = Append(std::move(block));
    nextIndex_ = NumberBlock(added, nextIndex_);
    if (OnBlockAdded) OnBlockAdded(added);
    return added;
}

void TSectionList::ClearDocument() {
    Clear();
    FontTable.Clear();
    Bookmarks.Clear();
    SelFirst = SelLast = 0;
    nextIndex_ = 0;
}

void TSectionList::Renumber() {
    int32_t index = 0;
    for (auto& block : Blocks)
        index = NumberBlock(*block, index);
    nextIndex_ = index;
}

namespace {

// Pairs the blocks of two structurally equal cells, tables included.
void MapBlocks(const TCell& from, const TCell& to,
               std::unordered_map<const TSectionBase*, const TSectionBase*>& map) {
    // Iteration stops at the shorter list; in clones both lists have the same length.
    for (size_t i = 0; i < from.Blocks.size() && i < to.Blocks.size(); ++i) {
        const TSectionBase& a = *from.Blocks[i];
        const TSectionBase& b = *to.Blocks[i];
        map.emplace(&a, &b);
        if (a.Kind() != TBlockKind::Table) continue;
        const auto& ta = static_cast<const TRtfTable&>(a);
        const auto& tb = static_cast<const TRtfTable&>(b);
        for (size_t r = 0; r < ta.Rows.size(); ++r)
            for (size_t c = 0; c < ta.Rows[r]->Cells.size(); ++c)
                MapBlocks(ta.Rows[r]->Cells[c].Content, tb.Rows[r]->Cells[c].Content, map);
    }
}

} // namespace

std::unique_ptr<TSectionList> TSectionList::Clone() const {
    auto copy = std::make_unique<TSectionList>();
    copy->Settings = Settings;
    // Runs refer to the font table by position, so a plain copy keeps them valid.
    copy->FontTable = FontTable;
    copy->SelFirst = SelFirst;
    copy->SelLast = SelLast;
    CloneInto(*copy);
    copy->nextIndex_ = nextIndex_;
    std::unordered_map<const TSectionBase*, const TSectionBase*> map;
    MapBlocks(*this, *copy, map);
    copy->Bookmarks = Bookmarks;
    // Bookmarks whose block has no counterpart in the map are dropped.
    copy->Bookmarks.Remap(map);
    return copy;
}

} // namespace kvelo
