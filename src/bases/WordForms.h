// Which words of a word index are forms of the same word as a query word,
// for the global search's "all word forms". Words are code page 1251 upper
// case, as the word indexes hold them; `language` is a base's language
// (0 Russian, 1 Uzbek).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kvelo {

class IWordForms {
public:
    virtual ~IWordForms() = default;
    // The beginning every form of `word` shares: the index keys that begin
    // with it (in letters, so "Ё" and "Е" alike) are the candidates. Empty
    // when the word has no forms to look for: it is then searched as typed.
    virtual std::string Stem(const std::string& word, uint8_t language) = 0;
    // Whether the index key `candidate`, one of the candidates of Stem(word),
    // is a form of `word`.
    virtual bool SameWord(const std::string& word, const std::string& candidate,
                          uint8_t language) = 0;
};

// Russian: Hunspell's "ru_RU" dictionary in `dictionaryDir` names the
// lemmas of the words it knows; the Snowball Russian stemmer reduces those
// lemmas (or, for words the dictionary lacks, the word itself) to one stem,
// and two words are forms of each other when they share such a stem. So
// "НАЛОГОВ" (lemma "налог") is a form of "НАЛОГ", while "НАЛОГОВЫЙ", its
// own lemma, is not. Without the dictionary the stemmer alone decides.
// Uzbek adds its suffixes to an unchanged stem: the forms of an Uzbek word
// (Cyrillic or Latin) are the index words that begin with it. Other
// languages have no forms.
std::unique_ptr<IWordForms>
MakeDictionaryWordForms(const std::string& dictionaryDir = "/usr/share/hunspell");

// One shared instance of MakeDictionaryWordForms(), made on first use (the
// dictionary takes a moment to load). For the GUI thread and the tools.
IWordForms& DefaultWordForms();

} // namespace kvelo
