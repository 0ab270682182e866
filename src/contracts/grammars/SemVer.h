// Semantic versions 2.0 with their precedence (integration versions, Camel versions, releases).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

class SemVer {
public:
    static std::optional<SemVer> TryParse(std::string_view text);
    static bool TryParse(std::string_view text, std::optional<SemVer>& version) {
        version = TryParse(text);
        return version.has_value();
    }

    const std::string& Text() const { return text_; }
    std::int32_t Major() const { return major_; }
    std::int32_t Minor() const { return minor_; }
    std::int32_t Patch() const { return patch_; }
    const std::vector<std::string>& PreRelease() const { return preRelease_; }
    const std::optional<std::string>& Build() const { return build_; }
    const std::string& ToString() const { return text_; }

    // Precedence: negative, zero or positive. Build metadata never counts.
    int CompareTo(const SemVer& other) const;
    int CompareTo(const SemVer* other) const { return other ? CompareTo(*other) : 1; }
    bool operator==(const SemVer& other) const { return CompareTo(other) == 0; }
    auto operator<=>(const SemVer& other) const { return CompareTo(other) <=> 0; }
    std::size_t Hash() const;

    // The greatest release (no pre-release) in order of the list, the first of equals; none when
    // the list holds no release.
    static std::optional<SemVer> Latest(const std::vector<SemVer>& versions);
    static int ComparePreRelease(const std::vector<std::string>& a, const std::vector<std::string>& b);
    static int CompareIdentifier(std::string_view a, std::string_view b);

private:
    std::string text_;
    std::int32_t major_ = 0;
    std::int32_t minor_ = 0;
    std::int32_t patch_ = 0;
    std::vector<std::string> preRelease_;
    std::optional<std::string> build_;
};

}  // namespace duvran::contracts

template <>
struct std::hash<duvran::contracts::SemVer> {
    std::size_t operator()(const duvran::contracts::SemVer& v) const { return v.Hash(); }
};
