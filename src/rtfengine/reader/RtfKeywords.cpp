/*
 * Maps RTF control words to the symbols the parser acts on. kEntries pairs each word with a
 * character, a destination, a property with its default parameter, or a special form. On first use
 * the entries are loaded into a fixed open-addressing hash table keyed by the lower-cased word
 * packed into two 64-bit words. FindKeyword packs its argument the same way and probes until it
 * meets that key or an empty slot. IsPictureProperty marks the properties the parser applies only
 * inside a picture.
 */
#include "rtfengine/reader/RtfKeywords.h"

#include <array>
#include <iterator>

namespace kvelo::rtf {

namespace {

// One keyword and the symbol it stands for; Word is matched regardless of letter case, since
// MakeKey lower-cases it.
struct TEntry {
    const char* Word;
    TSymbol Symbol;
};

// Symbol builders: the default parameter, whether that default overrides a written one, the kind,
// and an index into that kind's enum. For a character, the index is its byte value.
constexpr TSymbol Ch(char c) {
    return {0, false, TSymbolKind::Char, static_cast<uint8_t>(c)};
}
constexpr TSymbol Dest(TDestination d) {
    return {0, false, TSymbolKind::Destination, static_cast<uint8_t>(d)};
}
// With always set, the default replaces any written parameter, because the parser takes Default
// when PassDefault is set or no parameter follows. So \qc7 still gives alignment 1, while \b0
// turns bold off and \b alone gives 1.
constexpr TSymbol Prop(TProperty p, int32_t def = 0, bool always = false) {
    return {def, always, TSymbolKind::Property, static_cast<uint8_t>(p)};
}
constexpr TSymbol Spec(TSpecial s) {
    return {0, false, TSymbolKind::Special, static_cast<uint8_t>(s)};
}

using P = TProperty;
using D = TDestination;

// Code page 1251 bytes of the typographic characters.
const TEntry kEntries[] = {
    {"\n", Ch('\n')},
    {"\r", Ch('\n')},
    {"tab", Ch(' ')},
    {"ldblquote", Ch('"')},
    {"rdblquote", Ch('"')},
    {"{", Ch('{')},
    {"}", Ch('}')},
    {"\\", Ch('\\')},
    {"~", Ch('\xA0')},
    {"_", Ch('-')},
    {"lquote", Ch('\x91')},
    {"rquote", Ch('\x92')},
    {"emdash", Ch('\x97')},
    {"endash", Ch('\x96')},
    {"bullet", Ch('\x95')},
    {"emspace", Ch(' ')},
    {"enspace", Ch(' ')},
    {"qmspace", Ch(' ')},

    {"bin", Spec(TSpecial::Bin)},
    {"'", Spec(TSpecial::Hex)},
    {"*", Spec(TSpecial::Star)},

    {"field", Dest(D::Field)},
    {"fldinst", Dest(D::FieldInstruction)},
    {"fldrslt", Dest(D::FieldResult)},
    {"bkmkstart", Dest(D::BookmarkStart)},
    {"fonttbl", Dest(D::FontTable)},
    {"pict", Dest(D::Picture)},
    {"colortbl", Dest(D::ColorTable)},
    {"shppict", Dest(D::Skip)},
    {"author", Dest(D::Skip)},
    {"buptim", Dest(D::Skip)},
    {"comment", Dest(D::Skip)},
    {"creatim", Dest(D::Skip)},
    {"doccomm", Dest(D::Skip)},
    {"footer", Dest(D::Skip)},
    {"footerf", Dest(D::Skip)},
    {"footerl", Dest(D::Skip)},
    {"footerr", Dest(D::Skip)},
    {"footnote", Dest(D::Skip)},
    {"ftncn", Dest(D::Skip)},
    {"ftnsep", Dest(D::Skip)},
    {"ftnsepc", Dest(D::Skip)},
    {"header", Dest(D::Skip)},
    {"headerf", Dest(D::Skip)},
    {"headerl", Dest(D::Skip)},
    {"headerr", Dest(D::Skip)},
    {"info", Dest(D::Skip)},
    {"keywords", Dest(D::Skip)},
    {"operator", Dest(D::Skip)},
    {"printim", Dest(D::Skip)},
    {"private1", Dest(D::Skip)},
    {"revtim", Dest(D::Skip)},
    {"rxe", Dest(D::Skip)},
    {"stylesheet", Dest(D::Skip)},
    {"subject", Dest(D::Skip)},
    {"tc", Dest(D::Skip)},
    {"title", Dest(D::Skip)},
    {"txe", Dest(D::Skip)},
    {"xe", Dest(D::Skip)},

    {"b", Prop(P::Bold, 1)},
    {"i", Prop(P::Italic, 1)},
    {"ul", Prop(P::Underline, 1)},
    {"fs", Prop(P::FontSize, 10)},
    {"cf", Prop(P::Color)},
    {"cb", Prop(P::BackColor)},
    {"plain", Prop(P::Plain)},
    {"f", Prop(P::Font)},
    {"fcharset", Prop(P::FontCharset)},
    {"red", Prop(P::Red)},
    {"green", Prop(P::Green)},
    {"blue", Prop(P::Blue)},
    {"par", Prop(P::Par)},
    {"pard", Prop(P::Pard)},
    {"li", Prop(P::LeftIndent)},
    {"ri", Prop(P::RightIndent)},
    {"fi", Prop(P::FirstIndent)},
    {"ql", Prop(P::Align, 0, true)},
    {"qc", Prop(P::Align, 1, true)},
    {"qr", Prop(P::Align, 2, true)},
    {"qj", Prop(P::Align, 3, true)},
    {"trowd", Prop(P::Trowd)},
    {"trgaph", Prop(P::Trgaph)},
    {"trrh", Prop(P::Trrh)},
    {"trleft", Prop(P::Trleft)},
    {"clvertalt", Prop(P::CellVAlign, 0, true)},
    {"clvertalc", Prop(P::CellVAlign, 1, true)},
    {"clvertalb", Prop(P::CellVAlign, 2, true)},
    {"clvmrg", Prop(P::CellVMerge)},
    {"clbrdrt", Prop(P::CellBorder, 0, true)},
    {"clbrdrl", Prop(P::CellBorder, 1, true)},
    {"clbrdrr", Prop(P::CellBorder, 2, true)},
    {"clbrdrb", Prop(P::CellBorder, 3, true)},
    {"clcbpat", Prop(P::CellShading)},
    {"cellx", Prop(P::Cellx)},
    {"intbl", Prop(P::Intbl)},
    {"cell", Prop(P::Cell)},
    {"row", Prop(P::Row)},
    {"line", Prop(P::Line)},
    {"page", Prop(P::Page)},
    {"picw", Prop(P::PicW)},
    {"pich", Prop(P::PicH)},
    {"picwgoal", Prop(P::PicWGoal)},
    {"pichgoal", Prop(P::PicHGoal)},
    {"picscalex", Prop(P::PicScaleX, 100)},
    {"picscaley", Prop(P::PicScaleY, 100)},
    {"wbmbitspixel", Prop(P::BitsPerPixel, 1)},
    {"wbmplanes", Prop(P::Planes, 1)},
    {"wbmwidthbytes", Prop(P::WidthBytes)},
    {"emfblip", Prop(P::PictureKind, 0, true)},
    {"pngblip", Prop(P::PictureKind, 1, true)},
    {"jpegblip", Prop(P::PictureKind, 2, true)},
    {"macpict", Prop(P::PictureKind, 3, true)},
    {"pmmetafile", Prop(P::PictureKind, 4, true)},
    {"dibitmap", Prop(P::PictureKind, 6, true)},
    {"picbmp", Prop(P::PictureKind, 7, true)},
    {"wbitmap", Prop(P::PictureKind, 7, true)},
    {"wmetafile", Prop(P::WMetafile, 1)},
    {"u", Prop(P::Unicode)},
    {"uc", Prop(P::UnicodeSkip, 1)},
    {"cols", Prop(P::NoEffect)},
    {"sbknone", Prop(P::NoEffect)},
    {"sbkcol", Prop(P::NoEffect)},
    {"sbkeven", Prop(P::NoEffect)},
    {"sbkodd", Prop(P::NoEffect)},
    {"sbkpage", Prop(P::NoEffect)},
    {"pgnx", Prop(P::NoEffect)},
    {"pgny", Prop(P::NoEffect)},
    {"pgndec", Prop(P::NoEffect)},
    {"pgnucrm", Prop(P::NoEffect)},
    {"pgnlcrm", Prop(P::NoEffect)},
    {"pgnucltr", Prop(P::NoEffect)},
    {"pgnlcltr", Prop(P::NoEffect)},
    {"paperw", Prop(P::NoEffect)},
    {"paperh", Prop(P::NoEffect)},
    {"margl", Prop(P::NoEffect)},
    {"margr", Prop(P::NoEffect)},
    {"margt", Prop(P::NoEffect)},
    {"margb", Prop(P::NoEffect)},
    {"pgnstart", Prop(P::NoEffect)},
    {"facingp", Prop(P::NoEffect)},
    {"landscape", Prop(P::NoEffect)},
    {"sectd", Prop(P::NoEffect)},
};

// A keyword of at most 16 letters as two zero-padded words: compared and
// hashed in a few instructions, as the reader does for every control word.
struct TKey {
    // Bytes 0 to 7 of the word, first byte lowest; unused bytes stay zero.
    uint64_t Low = 0;
    uint64_t High = 0;
    bool operator==(const TKey& o) const { return Low == o.Low && High == o.High; }
};
constexpr size_t kMaxWord = sizeof(TKey);

// `word` lower-cased as a key; false when it is too long to be a keyword.
// Built in registers: bytes stored one by one and read back as words would
// stall on store forwarding.
bool MakeKey(std::string_view word, TKey& key) {
    // Longer words cannot be keywords; FindKeyword treats false as not found.
    if (word.size() > kMaxWord) return false;
    key = TKey{};
    for (size_t i = 0; i < word.size(); ++i) {
        uint64_t c = static_cast<unsigned char>(word[i]);
        // Only ASCII letters are folded, so "Fs" and "fs" give the same key: Low = 'f' | 's' << 8,
        // High = 0.
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        (i < 8 ? key.Low : key.High) |= c << (8 * (i % 8));
    }
    return true;
}

// Open addressing with linear probing, at most a quarter full.
constexpr size_t kSlotBits = 10;
constexpr size_t kSlots = size_t{1} << kSlotBits;

// Mixes both halves and keeps the top kSlotBits bits of the result, so the value is always a slot
// index below kSlots.
size_t SlotOf(const TKey& key) {
    const uint64_t h = key.Low * 0x9E3779B97F4A7C15ULL ^
                       (key.High + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<size_t>(h >> (64 - kSlotBits));
}

// An empty slot ends every probe, so the table must never fill.
struct TSlot {
    TKey Key;
    const TSymbol* Symbol = nullptr; // null: empty slot
};

const std::array<TSlot, kSlots>& Table() {
    // Built once, on the first lookup, as a function-local static.
    static const std::array<TSlot, kSlots> table = [] {
        // At most 256 entries in 1024 slots keeps probe runs short and guarantees empty slots, so
        // both probing loops end.
        static_assert(std::size(kEntries) * 4 <= kSlots);
        std::array<TSlot, kSlots> slots{};
        for (const auto& e : kEntries) {
            TKey key;
            // Every listed word is at most 16 bytes, so the result is not checked.
            MakeKey(e.Word, key);
            size_t i = SlotOf(key);
            // Steps forward, wrapping at the end, until an empty slot or one already holding the
            // same word.
            while (slots[i].Symbol && !(slots[i].Key == key))
                i = (i + 1) % kSlots;
            if (!slots[i].Symbol) slots[i] = {key, &e.Symbol}; // the first one counts
        }
        return slots;
    }();
    return table;
}

} // namespace

// Returns the symbol for a control word, ignoring letter case, or null for an unknown or over-long
// word. The pointer refers into kEntries, which lives for the whole program.
const TSymbol* FindKeyword(std::string_view keyword) {
    TKey key;
    if (!MakeKey(keyword, key)) return nullptr;
    const auto& table = Table();
    // Same probe sequence as the build, so a present key is met before any empty slot.
    for (size_t i = SlotOf(key);; i = (i + 1) % kSlots) {
        if (!table[i].Symbol) return nullptr;
        if (table[i].Key == key) return table[i].Symbol;
    }
}

// The parser applies these only inside a picture destination and drops every other property there,
// so \picw outside \pict does nothing.
bool IsPictureProperty(TProperty p) {
    switch (p) {
    case P::PicW:
    case P::PicH:
    case P::PicWGoal:
    case P::PicHGoal:
    case P::PicScaleX:
    case P::PicScaleY:
    case P::BitsPerPixel:
    case P::Planes:
    case P::WidthBytes:
    case P::PictureKind:
    case P::WMetafile:
        return true;
    default:
        return false;
    }
}

} // namespace kvelo::rtf
