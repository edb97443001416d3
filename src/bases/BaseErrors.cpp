/*
 * Resolves a message key to its localized text through the caller's lookup, for EBaseError's
 * message.
 */
#include "bases/BaseErrors.h"

namespace kvelo {

std::string MessageText(const MessageLookup& messages, std::string_view key) {
    return messages ? messages(key) : std::string(key);
}

EBaseError::EBaseError(std::string_view key, const MessageLookup& messages)
    : std::runtime_error(MessageText(messages, key)), key_(key) {}

} // namespace kvelo
