// Regular expressions over UTF-8 text (PCRE2 with Unicode classes and duplicate group names).
// Does not cache compiled patterns: callers keep a Regex in a function-local static.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::text {

enum class RegexFlags : unsigned {
    None = 0,
    IgnoreCase = 1u << 0,
    Multiline = 1u << 1,   // ^ and $ at every line
    DotAll = 1u << 2,      // . matches a line feed too
};
constexpr RegexFlags operator|(RegexFlags a, RegexFlags b) {
    return static_cast<RegexFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(RegexFlags set, RegexFlags flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

class Regex;

// One match: byte offsets into the subject it was made from (which must outlive it).
class RegexMatch {
public:
    std::size_t Start() const { return spans_[0]; }
    std::size_t End() const { return spans_[1]; }
    std::string_view Value() const { return subject_.substr(Start(), End() - Start()); }

    // A group that did not take part in the match gives none.
    std::optional<std::string_view> Group(std::size_t number) const;
    // With duplicate names, the first group of that name that took part.
    std::optional<std::string_view> Group(std::string_view name) const;
    std::optional<std::pair<std::size_t, std::size_t>> GroupSpan(std::string_view name) const;
    std::string GroupOr(std::string_view name, std::string_view fallback = {}) const;

private:
    friend class Regex;
    const Regex* regex_ = nullptr;
    std::string_view subject_;
    std::vector<std::size_t> spans_;  // start, end per group; npos when unset
};

class Regex {
public:
    // Throws std::invalid_argument when the pattern does not compile: patterns are program text.
    explicit Regex(std::string_view pattern, RegexFlags flags = RegexFlags::None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool IsMatch(std::string_view subject, std::size_t start = 0) const;
    std::optional<RegexMatch> Find(std::string_view subject, std::size_t start = 0) const;
    // Every non-overlapping match from left to right.
    std::vector<RegexMatch> FindAll(std::string_view subject) const;

    std::size_t GroupCount() const;
    // The group numbers that carry this name, in order (several with duplicate names).
    std::vector<std::size_t> GroupNumbers(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvran::text
