// The failure of a JSON read or write: malformed text, a value of the wrong shape, too deep a
// nesting. Readers of nested values add the path on the way out ("$.origin.items[2]").
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace duvran::json {

class JsonError : public std::exception {
public:
    // A message of its own (a converter's exact sentence) is shown as it is; the reader's general
    // messages get the path appended.
    enum class PathInMessage { Appended, Omitted };

    explicit JsonError(std::string message, PathInMessage pathInMessage = PathInMessage::Appended);

    const char* what() const noexcept override { return what_.c_str(); }
    const std::string& Message() const { return message_; }
    // "$" followed by the members and indexes from the outermost value in.
    std::string Path() const { return "$" + path_; }

    // Called by readers as the failure passes out through a member or an element.
    void PrependMember(std::string_view name);
    void PrependIndex(std::size_t index);

private:
    void Compose();

    std::string message_;
    std::string path_;
    PathInMessage pathInMessage_;
    std::string what_;
};

}  // namespace duvran::json
