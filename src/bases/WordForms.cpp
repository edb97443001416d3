/*
 * Decides word forms by comparing stems. For Russian, a word is lowered, converted to UTF-8,
 * reduced to its Hunspell lemmas and each lemma to a Snowball stem, then brought back to
 * upper-case code page 1251 with "Е" for "Ё". Two words are forms of each other when their key
 * sets share a key. Stem and SameWord both fill and read a per-word cache of these keys. Uzbek
 * words are matched by prefix alone.
 */
#include "bases/WordForms.h"

#include "platform/Cp1251.h"

#include <hunspell.hxx>
#include <libstemmer.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace kvelo {
namespace {

constexpr uint8_t Russian = 0;
constexpr uint8_t Uzbek = 1;
// A shorter stem would make nearly every key with its first letters a candidate.
constexpr size_t MinStemBytes = 3;

constexpr char CapitalYo = '\xA8'; // "Ё"
constexpr char CapitalYe = '\xC5'; // "Е"

std::string YoAsYe(std::string word) {
    std::replace(word.begin(), word.end(), CapitalYo, CapitalYe);
    return word;
}

size_t CommonPrefixLength(const std::string& a, const std::string& b) {
    const auto ends = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return size_t(ends.first - a.begin());
}

using Keys = std::vector<std::string>;

bool Intersect(const Keys& a, const Keys& b) {
    return std::any_of(a.begin(), a.end(),
                       [&](const std::string& key) { return std::count(b.begin(), b.end(), key); });
}

class SnowballRussian {
public:
    // sb_stemmer_new gives null when no stemmer can be made, and Stem then returns words
    // unchanged. Copying is deleted because the destructor frees the pointer.
    SnowballRussian() : stemmer_(sb_stemmer_new("russian", "UTF_8")) {}
    ~SnowballRussian() { sb_stemmer_delete(stemmer_); }
    SnowballRussian(const SnowballRussian&) = delete;
    SnowballRussian& operator=(const SnowballRussian&) = delete;

    // The stem of a lower-case UTF-8 word (the word itself without a stemmer).
    std::string Stem(const std::string& utf8) {
        if (!stemmer_) return utf8;
        const auto* symbols = reinterpret_cast<const sb_symbol*>(utf8.data());
        const sb_symbol* stem = sb_stemmer_stem(stemmer_, symbols, int(utf8.size()));
        if (!stem) return utf8;
        // The stemmer returns a buffer it reuses on the next call, so the result is copied out at
        // once.
        return std::string(reinterpret_cast<const char*>(stem),
                           size_t(sb_stemmer_length(stemmer_)));
    }

private:
    sb_stemmer* stemmer_;
};

class DictionaryWordForms : public IWordForms {
public:
    explicit DictionaryWordForms(const std::string& dictionaryDir) {
        const std::string base = dictionaryDir + "/ru_RU";
        std::error_code error;
        // Hunspell is loaded only when both files exist. Otherwise hunspell_ stays null and Lemmas
        // falls back to the word itself.
        if (std::filesystem::exists(base + ".aff", error) &&
            std::filesystem::exists(base + ".dic", error))
            hunspell_ =
                std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
    }

    std::string Stem(const std::string& word, uint8_t language) override {
        if (language == Uzbek) return word.size() >= MinStemBytes ? word : std::string();
        if (language != Russian) return {};
        const std::string plain = YoAsYe(word);
        // The stem is the longest beginning shared by the word and every key. Code page 1251 uses
        // one byte per letter, so bytes count letters. "НАЛОГОВ" with the key "НАЛОГ" gives 5,
        // which reaches MinStemBytes. A key that differs after two letters makes the result empty.
        size_t length = plain.size();
        for (const std::string& key : RussianKeys(word))
            length = std::min(length, CommonPrefixLength(plain, key));
        return length >= MinStemBytes ? plain.substr(0, length) : std::string();
    }

    bool SameWord(const std::string& word, const std::string& candidate,
                  uint8_t language) override {
        // Every candidate already begins with the Uzbek word, and that is all an Uzbek form needs.
        if (language == Uzbek) return true;
        if (language != Russian) return false;
        return Intersect(RussianKeys(word), RussianKeys(candidate));
    }

private:
    // The stems of a word's lemmas, upper case with "Е" for "Ё"; remembered,
    // since the same index words come up in every base.
    const Keys& RussianKeys(const std::string& word) {
        // The cache is keyed by the word as passed. References to unordered_map elements stay
        // valid across later inserts, so SameWord can hold both key sets at once.
        auto known = cache_.find(word);
        if (known != cache_.end()) return known->second;
        Keys keys;
        for (const std::string& lemma : Lemmas(cp1251::toUtf8(AnsiLowerCase(word)))) {
            std::string key = YoAsYe(AnsiUpperCase(cp1251::fromUtf8(snowball_.Stem(lemma))));
            // Different lemmas can reduce to the same stem; duplicates are dropped.
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(std::move(key));
        }
        return cache_.emplace(word, std::move(keys)).first->second;
    }

    // The dictionary's lemmas of a lower-case UTF-8 word, or the word itself.
    std::vector<std::string> Lemmas(const std::string& utf8) {
        std::vector<std::string> lemmas;
        // stem() is asked only for words that spell() accepts; an empty result also falls back to
        // the word.
        if (hunspell_ && hunspell_->spell(utf8)) lemmas = hunspell_->stem(utf8);
        if (lemmas.empty()) lemmas.push_back(utf8);
        return lemmas;
    }

    std::unique_ptr<Hunspell> hunspell_;
    SnowballRussian snowball_;
    std::unordered_map<std::string, Keys> cache_;
};

} // namespace

std::unique_ptr<IWordForms> MakeDictionaryWordForms(const std::string& dictionaryDir) {
    return std::make_unique<DictionaryWordForms>(dictionaryDir);
}

IWordForms& DefaultWordForms() {
    // The function-local static is built once, even when threads race on the first call, with the
    // default dictionary folder.
    static const std::unique_ptr<IWordForms> forms = MakeDictionaryWordForms();
    return *forms;
}

} // namespace kvelo
