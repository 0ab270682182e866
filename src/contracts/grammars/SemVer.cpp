/*
 * Parses version text into a SemVer and orders versions by precedence. TryParse fills the three
 * numbers, the pre-release identifiers and the build text. CompareTo weighs the numbers first and
 * hands a tie to ComparePreRelease, which walks the identifiers through CompareIdentifier. Build
 * text takes part in neither CompareTo nor Hash, so versions that differ just there are equal and
 * hash alike.
 */
#include "contracts/grammars/SemVer.h"

#include <functional>

#include "contracts/grammars/ContractPatterns.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

std::optional<SemVer> SemVer::TryParse(std::string_view text) {
    auto match = ContractPatterns::SemVer().Find(text);
    if (!match) return std::nullopt;
    // The pattern's \d also takes digits of other scripts; only ASCII digits make a number.
    auto number = [&](std::string_view group) { return text::ParseInt32(*match->Group(group), false); };
    auto major = number("major");
    auto minor = number("minor");
    auto patch = number("patch");
    if (!major || !minor || !patch) return std::nullopt;
    SemVer v;
    v.text_ = std::string(text);
    v.major_ = *major;
    v.minor_ = *minor;
    v.patch_ = *patch;
    // Splits on dots: "rc.1" gives "rc" and "1". At the last identifier dot is npos, which as a
    // length takes the rest of the text.
    if (auto pre = match->Group("pre")) {
        std::size_t start = 0;
        while (true) {
            std::size_t dot = pre->find('.', start);
            v.preRelease_.emplace_back(pre->substr(start, dot == std::string_view::npos ? dot : dot - start));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
    }
    if (auto build = match->Group("build")) v.build_ = std::string(*build);
    return v;
}

int SemVer::CompareIdentifier(std::string_view a, std::string_view b) {
    auto numeric = [](std::string_view s) {
        for (char c : s) {
            if (!text::IsAsciiDigit(c)) return false;
        }
        return true;
    };
    bool an = numeric(a);
    bool bn = numeric(b);
    if (an && bn) {
        // Digits are compared as text, so long numbers cannot overflow: "9" precedes "10" because
        // it is shorter. This ranking holds for numbers without leading zeros.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A numeric identifier precedes one with other characters, so 1.0.0-1 comes before
    // 1.0.0-alpha.
    if (an) return -1;
    if (bn) return 1;
    return text::CompareOrdinal(a, b);
}

int SemVer::ComparePreRelease(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() && b.empty()) return 0;
    if (a.empty()) return 1;  // a release follows its pre-releases
    if (b.empty()) return -1;
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int c = CompareIdentifier(a[i], b[i]);
        if (c != 0) return c;
    }
    if (a.size() == b.size()) return 0;
    // All shared identifiers are equal here, so the shorter list comes first: alpha precedes
    // alpha.1.
    return a.size() < b.size() ? -1 : 1;
}

int SemVer::CompareTo(const SemVer& other) const {
    if (major_ != other.major_) return major_ < other.major_ ? -1 : 1;
    if (minor_ != other.minor_) return minor_ < other.minor_ ? -1 : 1;
    if (patch_ != other.patch_) return patch_ < other.patch_ ? -1 : 1;
    return ComparePreRelease(preRelease_, other.preRelease_);
}

std::size_t SemVer::Hash() const {
    // Hashes the same parts that CompareTo reads, since equal versions must have equal hashes.
    std::string pre;
    for (std::size_t i = 0; i < preRelease_.size(); ++i) {
        if (i) pre += '.';
        pre += preRelease_[i];
    }
    std::size_t h = std::hash<std::int32_t>{}(major_);
    for (std::size_t part : {std::hash<std::int32_t>{}(minor_), std::hash<std::int32_t>{}(patch_),
                             std::hash<std::string>{}(pre)}) {
        h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

std::optional<SemVer> SemVer::Latest(const std::vector<SemVer>& versions) {
    const SemVer* kept = nullptr;
    for (const auto& v : versions) {
        if (!v.preRelease_.empty()) continue;
        if (!kept || v.CompareTo(*kept) > 0) kept = &v;
    }
    if (!kept) return std::nullopt;
    return *kept;
}

}  // namespace duvran::contracts
