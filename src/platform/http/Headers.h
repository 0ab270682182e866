// HTTP header fields: the case-insensitive multimap replies are read into, the ordered list requests
// are sent with, and the checks a field must pass before it goes on the wire.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvran::http {

// ASCII case-insensitive order: field names are ASCII tokens, and the hub's names are compared
// without regard to case.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Reply fields by name; several values of one name keep the order in which they arrived.
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

// Request fields, sent in this order.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept;

// The first value of the named field, or none.
std::optional<std::string_view> FirstValue(const Headers& headers, std::string_view name);

// The text without the spaces and tabs around it (the optional white space around field values).
std::string_view TrimBlanks(std::string_view text) noexcept;

// A field name is a token: one or more of the visible ASCII characters that are not delimiters.
bool IsFieldName(std::string_view name) noexcept;
// A field value may hold anything but CR, LF and NUL, which would end the field (or the whole
// header) early and let the rest of the value be read as fields of its own.
bool IsFieldValue(std::string_view value) noexcept;

}  // namespace duvran::http
