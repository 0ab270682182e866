// Wraps PCRE2 behind a class whose header needs no PCRE2 types. The constructor compiles the
// pattern once; Find runs it and copies the resulting offsets into a RegexMatch, and IsMatch and
// FindAll are built on Find. A match holds a view of the subject and a pointer to its Regex, and
// asks that Regex for group numbers whenever a group is looked up by name.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/text/Regex.h"

#include <pcre2.h>

#include <stdexcept>

namespace duvran::text {

namespace {
constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

struct MatchDataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
}  // namespace

// Owns the compiled pattern. The null check matters when compilation fails: the constructor throws
// and this is destroyed with no code set.
struct Regex::Impl {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Impl() {
        if (code) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, RegexFlags flags) : impl_(std::make_unique<Impl>()) {
    // Patterns and subjects are read as UTF-8, and classes such as \w follow Unicode. The last
    // option lets a subject with malformed bytes be searched around them instead of being refused
    // with an error.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DUPNAMES | PCRE2_MATCH_INVALID_UTF;
    if (HasFlag(flags, RegexFlags::IgnoreCase)) options |= PCRE2_CASELESS;
    if (HasFlag(flags, RegexFlags::Multiline)) options |= PCRE2_MULTILINE;
    if (HasFlag(flags, RegexFlags::DotAll)) options |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                &offset, nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::invalid_argument("bad pattern at " + std::to_string(offset) + ": " +
                                    reinterpret_cast<const char*>(message));
    }
    // JIT compilation is an optional speed-up: if it fails, pcre2_match interprets the same
    // compiled code.
    impl_->jit = pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0;
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
Regex::~Regex() = default;
// The source is left without an Impl, which the search and group methods use unchecked, so it may
// then only be destroyed or assigned to.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::GroupCount() const {
    uint32_t count = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::vector<std::size_t> Regex::GroupNumbers(std::string_view name) const {
    std::vector<std::size_t> numbers;
    PCRE2_SPTR first = nullptr;
    PCRE2_SPTR last = nullptr;
    std::string key(name);
    int entrySize = pcre2_substring_nametable_scan(impl_->code, reinterpret_cast<PCRE2_SPTR>(key.c_str()),
                                                   &first, &last);
    if (entrySize <= 0) return numbers;
    // Entries for one name lie side by side, and `last` is the final one, not one past it. Each
    // starts with the group number in two bytes, high byte first: 1 and 2 mean group 258.
    for (PCRE2_SPTR entry = first; entry <= last; entry += entrySize) {
        numbers.push_back((static_cast<std::size_t>(entry[0]) << 8) | entry[1]);
    }
    return numbers;
}

std::optional<RegexMatch> Regex::Find(std::string_view subject, std::size_t start) const {
    if (start > subject.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr));
    // The whole subject is passed with an offset, not a cut-off tail, so that lookbehinds, \b and
    // ^ still see the text before start.
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                         data.get(), nullptr);
    if (rc < 0) return std::nullopt;  // no match, or a subject the engine refuses
    uint32_t pairs = pcre2_get_ovector_count(data.get());
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    RegexMatch match;
    // GroupSpan looks names up through this pointer, so the Regex must stay alive and unmoved
    // while its matches are used by name.
    match.regex_ = this;
    match.subject_ = subject;
    match.spans_.resize(static_cast<std::size_t>(pairs) * 2, kUnset);
    // rc is one more than the highest group that took part. Groups below it can still be unset:
    // (a)|(b) on "b" gives rc 3 with group 1 unset, and its spans stay kUnset.
    for (uint32_t i = 0; i < pairs && static_cast<int>(i) < rc; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.spans_[2 * i] = ovector[2 * i];
        match.spans_[2 * i + 1] = ovector[2 * i + 1];
    }
    return match;
}

bool Regex::IsMatch(std::string_view subject, std::size_t start) const { return Find(subject, start).has_value(); }

std::vector<RegexMatch> Regex::FindAll(std::string_view subject) const {
    std::vector<RegexMatch> all;
    std::size_t at = 0;
    // The end itself is searched too, for an empty match there: a* on "baa" gives an empty match
    // at 0, "aa" at 1 and an empty match at 3.
    while (at <= subject.size()) {
        auto m = Find(subject, at);
        if (!m) break;
        std::size_t next = m->End();
        if (m->End() == m->Start()) {
            // An empty match moves on by one whole character so the next search starts on a boundary.
            next = m->End() + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        }
        all.push_back(std::move(*m));
        at = next;
    }
    return all;
}

std::optional<std::string_view> RegexMatch::Group(std::size_t number) const {
    // A number beyond the pattern's groups gives none, just like an unset group; a group that
    // matched nothing but took part gives an empty view.
    if (2 * number + 1 >= spans_.size() || spans_[2 * number] == kUnset) return std::nullopt;
    return subject_.substr(spans_[2 * number], spans_[2 * number + 1] - spans_[2 * number]);
}

std::optional<std::pair<std::size_t, std::size_t>> RegexMatch::GroupSpan(std::string_view name) const {
    for (std::size_t number : regex_->GroupNumbers(name)) {
        if (2 * number + 1 < spans_.size() && spans_[2 * number] != kUnset) {
            return std::pair{spans_[2 * number], spans_[2 * number + 1]};
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> RegexMatch::Group(std::string_view name) const {
    auto span = GroupSpan(name);
    if (!span) return std::nullopt;
    return subject_.substr(span->first, span->second - span->first);
}

// The fallback covers an unknown name or a group that took no part. A group that matched empty
// text gives "", not the fallback.
std::string RegexMatch::GroupOr(std::string_view name, std::string_view fallback) const {
    auto g = Group(name);
    return std::string(g ? *g : fallback);
}

}  // namespace duvran::text
