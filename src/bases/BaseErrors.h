// The exceptions of the document database. Where the program's behaviour
// names a failure by a language-file key ("errBase", "noEdit", ...), the
// exception carries that key and its localized text as the message.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvelo {

// The localized text of a message key (code page 1251). The database asks
// nobody global for texts: whoever builds the catalogue passes this in.
using MessageLookup = std::function<std::string(std::string_view key)>;

// The text of `key` through `messages`; the key itself when there is no lookup.
std::string MessageText(const MessageLookup& messages, std::string_view key);

class EBaseError : public std::runtime_error {
public:
    // The message is MessageText(messages, key).
    explicit EBaseError(std::string_view key, const MessageLookup& messages = {});
    const std::string& Key() const { return key_; }

private:
    std::string key_;
};

// A body whose zlib stream is damaged or larger than the body size limit.
// The message is "error".
class EDecompressionError : public std::runtime_error {
public:
    EDecompressionError() : std::runtime_error("error") {}
};

} // namespace kvelo
