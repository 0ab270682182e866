// The failures of JSON: a read (malformed text, a value of the wrong shape, too deep a nesting),
// whose readers of nested values add the path on the way out ("$.origin.items[2]"); and a write
// that meets one of the writer's own limits, kept apart so that a value this program made or read
// from a local file is never taken for a server's unreadable reply.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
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

class JsonWriteError : public std::exception {
  public:
    enum class Limit {
        // Arrays and objects nested deeper than the writer's limit.
        Depth,
        // A number that is not finite (NaN or an infinity).
        NotANumber,
    };

    // `detail` names what was too deep or not a number, as the end of a sentence ("it nests
    // arrays and objects more than 64 levels deep.").
    JsonWriteError(Limit limit, std::string detail);

    const char* what() const noexcept override { return what_.c_str(); }
    Limit GetLimit() const { return limit_; }
    const std::string& Detail() const { return detail_; }
    // The local file the value came from, when the code that wrote it said so (FromFile).
    const std::optional<std::string>& File() const { return file_; }
    void SetFile(std::string file) { file_ = std::move(file); }

  private:
    Limit limit_;
    std::string detail_;
    std::optional<std::string> file_;
    std::string what_;
};

// Runs a write of a value read from the named local file: a write-side failure leaves it naming
// the file.
template <class Write>
auto FromFile(std::string_view file, Write&& write) -> decltype(write()) {
    try {
        return write();
    } catch (JsonWriteError& failure) {
        failure.SetFile(std::string(file));
        throw;
    }
}

}  // namespace duvran::json
