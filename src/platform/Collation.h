// The order of text keys in base indexes: code page 1251 bytes converted to
// Unicode and compared by the ICU collator of locale "ru" at strength
// SECONDARY (letters and accents count, case does not). Base builders must
// sort index keys with the same comparison, or lookups miss keys.
#pragma once

#include <string>
#include <string_view>

namespace kvelo {

// Negative when a sorts before b, 0 when the collator holds them equal,
// positive otherwise. Both are code page 1251 text.
int CompareText(std::string_view a, std::string_view b);

// The same collator at strength PRIMARY: only the letters count, not their
// case or accents ("Ё" equals "Е"). Keys in CompareText order are also in
// this order, so keys equal by it form one run of an index.
int CompareLetters(std::string_view a, std::string_view b);

// A byte string whose memcmp order equals CompareText's order (an ICU sort
// key); for sorting many keys once.
std::string CollationKey(std::string_view text);

} // namespace kvelo
