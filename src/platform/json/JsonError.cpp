/*
 * Builds the text of JSON failures, composing it again on each path change because what() returns
 * a pointer into a stored string.
 */
#include "platform/json/JsonError.h"

namespace duvran::json {

JsonError::JsonError(std::string message, PathInMessage pathInMessage)
    : message_(std::move(message)), pathInMessage_(pathInMessage) {
    Compose();
}

void JsonError::PrependMember(std::string_view name) {
    // Steps arrive innermost first: index 2, then "items", then "origin" give ".origin.items[2]".
    path_.insert(0, "." + std::string(name));
    Compose();
}

void JsonError::PrependIndex(std::size_t index) {
    path_.insert(0, "[" + std::to_string(index) + "]");
    Compose();
}

void JsonError::Compose() {
    // Starts over from message_; otherwise each step would append another path.
    what_ = message_;
    if (pathInMessage_ == PathInMessage::Appended && !path_.empty()) what_ += " Path: " + Path() + ".";
}

JsonWriteError::JsonWriteError(Limit limit, std::string detail)
    : limit_(limit), detail_(std::move(detail)), what_("Couldn't write a value as JSON: " + detail_) {}

}  // namespace duvran::json
