// Findings as the tests compare them: printed readably, and read from YAML texts through the same
// splitting an apply set uses.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/Finding.h"
#include "cli/documents/YamlDocument.h"

namespace duvran::cli {

inline void PrintTo(const Finding& finding, std::ostream* out) {
    static constexpr const char* kSeverities[] = {"refusal", "warning", "note"};
    *out << kSeverities[static_cast<int>(finding.Severity)] << " " << finding.ToString();
}

namespace testing_support {

// The documents of a file's text, as the apply set reads them.
inline std::vector<YamlDocument> Documents(std::string_view text,
                                           std::string_view file = "/work/docs/app.yaml") {
    return YamlDocument::Split(file, text);
}

// The one document of a text.
inline YamlDocument OneDocument(std::string_view text, std::string_view file = "/work/docs/app.yaml") {
    std::vector<YamlDocument> documents = Documents(text, file);
    EXPECT_EQ(documents.size(), 1u);
    return documents.empty() ? YamlDocument{} : documents.front();
}

inline Finding Refusal(std::string file, std::int32_t line, std::string message) {
    return Finding{std::move(file), std::move(message), std::nullopt, FindingSeverity::Refusal, line};
}

}  // namespace testing_support
}  // namespace duvran::cli
