/*
 * Orders code page 1251 text with ICU's "ru" collator. The bytes are converted to Unicode strings,
 * then compared at SECONDARY strength or at PRIMARY for letter-only comparison, or turned into
 * sort keys with the SECONDARY collator. Each collator is created on first use and throws
 * std::runtime_error if ICU cannot supply it.
 */
#include "Collation.h"

#include "Cp1251.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include <unicode/coll.h>
#include <unicode/unistr.h>

namespace kvelo {
namespace {

// Every byte maps to exactly one code point, so no input is rejected.
icu::UnicodeString toUnicodeString(std::string_view text) {
    icu::UnicodeString s;
    for (char ch : text)
        s.append(static_cast<UChar32>(cp1251::toUnicode(static_cast<unsigned char>(ch))));
    return s;
}

std::unique_ptr<icu::Collator> makeCollator(icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("ru"), status));
    if (U_FAILURE(status) || !c) throw std::runtime_error("ICU collator for \"ru\" is unavailable");
    c->setStrength(strength);
    return c;
}

// One collator of each strength for the process: everything runs on one
// thread, and the tools are single-threaded too.
const icu::Collator& collator() {
    static const std::unique_ptr<icu::Collator> instance = makeCollator(icu::Collator::SECONDARY);
    return *instance;
}

const icu::Collator& letterCollator() {
    static const std::unique_ptr<icu::Collator> instance = makeCollator(icu::Collator::PRIMARY);
    return *instance;
}

int compareWith(const icu::Collator& c, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c.compare(toUnicodeString(a), toUnicodeString(b), status);
    // ICU's three results are reduced to -1, 0 and 1.
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace

int CompareText(std::string_view a, std::string_view b) {
    return compareWith(collator(), a, b);
}

int CompareLetters(std::string_view a, std::string_view b) {
    return compareWith(letterCollator(), a, b);
}

// Tries a 64-byte buffer first. getSortKey returns the full length needed, terminator included, so
// a longer key is fetched again at its exact size; for example, 100 bytes gives a 99-byte string.
std::string CollationKey(std::string_view text) {
    const icu::UnicodeString s = toUnicodeString(text);
    std::vector<uint8_t> key(64);
    int32_t n = collator().getSortKey(s, key.data(), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(n));
        n = collator().getSortKey(s, key.data(), n);
    }
    // The key ends with a zero byte that takes no part in the order.
    return std::string(reinterpret_cast<const char*>(key.data()),
                       n > 0 ? static_cast<size_t>(n - 1) : 0);
}

} // namespace kvelo
