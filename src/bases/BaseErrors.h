// The exceptions of the document database. Where the program's behaviour
// names a failure by a language-file key ("errBase", "noEdit", ...), the
// exception carries that key and its localized text as the message.
#pragma once

#include <cstdint>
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

// A body whose zlib stream is damaged. The message is "error".
class EDecompressionError : public std::runtime_error {
public:
    EDecompressionError() : std::runtime_error("error") {}

protected:
    explicit EDecompressionError(const std::string& message) : std::runtime_error(message) {}
};

// A body that inflates beyond the size limit: it is not shown, and the
// message says why (damaged or hostile files inflate a few bytes into
// gigabytes).
class EBodyTooLargeError : public EDecompressionError {
public:
    explicit EBodyTooLargeError(uint64_t limitBytes)
        : EDecompressionError("The document is larger than " + std::to_string(limitBytes >> 20) +
                              " MiB when unpacked and is not shown.") {}
};

} // namespace kvelo
