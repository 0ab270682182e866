// Reading collector configurations for the tests: whole texts and telemetry-forwarding documents.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "contracts/collector/CollectorReader.h"
#include "contracts/collector/CollectorRules.h"

namespace duvran::contracts {

inline void PrintTo(const Position& p, std::ostream* out) { *out << p.line << ":" << p.column; }

inline void PrintTo(const CollectorRefusal& r, std::ostream* out) {
    *out << (r.line ? std::to_string(*r.line) : std::string("-")) << " \"" << r.sentence << '"';
}

namespace testing_support {

// Every line of the text indented by that many spaces; empty lines stay empty.
inline std::string Indented(std::string_view text, std::size_t spaces) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lineStart && text[i] != '\n' && text[i] != '\r') out.append(spaces, ' ');
        out += text[i];
        lineStart = text[i] == '\n';
    }
    return out;
}

// A telemetry-forwarding document with the collector text under spec.collector (its lines
// indented by four spaces, starting on line 4).
inline std::string Forwarding(std::string_view collector, std::string_view rest = "  audit:\n    exporters: []\n") {
    std::string text = "kind: telemetry-forwarding\nspec:\n  collector:\n" + Indented(collector, 4);
    if (!text.ends_with('\n')) text += '\n';
    return text + std::string(rest);
}

inline CollectorReader::ConfigurationList ReadDocuments(std::string_view text) {
    CollectorReader reader = CollectorReader::OfDocuments(text);
    std::optional<yaml::Error> error = reader.Read();
    EXPECT_FALSE(error) << error->message;
    return reader.Configurations();
}

inline std::shared_ptr<const CollectorConfiguration> ReadCollector(std::string_view text) {
    CollectorReader reader = CollectorReader::OfCollector(text);
    std::optional<yaml::Error> error = reader.Read();
    EXPECT_FALSE(error) << error->message;
    return reader.Configurations().empty() ? nullptr : reader.Configurations()[0];
}

}  // namespace testing_support
}  // namespace duvran::contracts
