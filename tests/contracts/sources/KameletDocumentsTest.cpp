/*
 * Checks when a kamelet file counts as empty to Camel and how the refusals for empty files and for
 * platform names are worded. Emptiness follows Java's idea of white space, and names are compared
 * with their case.
 */
#include "contracts/sources/KameletDocuments.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

TEST(KameletDocuments, EmptyToCamelMeansJavaWhiteSpaceOnly) {
    struct Case {
        std::string_view name;
        std::string_view text;
        bool empty;
    };
    // Java's Character.isWhitespace accepts the unit separator and the ideographic space but not
    // the three no-break spaces or the next line character. A C++ or Unicode white space test
    // would draw the line elsewhere, and a file could then be called empty though Camel reads it.
    // The characters are written as UTF-8 bytes.
    const Case cases[] = {
        {"empty", "", true},
        {"spaces and line breaks", " \t\r\n \f\v", true},
        {"unit separator", "\x1F", true},
        {"ideographic space", "\xE3\x80\x80", true},
        {"no-break space", "\xC2\xA0", false},
        {"figure space", "\xE2\x80\x87", false},
        {"narrow no-break space", "\xE2\x80\xAF", false},
        {"next line", "\xC2\x85", false},
        {"a definition", "\n apiVersion: camel.apache.org/v1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KameletDocuments::IsEmptyToCamel(c.text), c.empty);
    }
}

TEST(KameletDocuments, Refusals) {
    EXPECT_EQ(KameletDocuments::EmptyRefusal("kamelets/a.kamelet.yaml"),
              "kamelets/a.kamelet.yaml is empty: Camel won't start with an empty kamelet file ('Resource is empty'). "
              "Put the kamelet definition in kamelets/a.kamelet.yaml.");
    EXPECT_EQ(KameletDocuments::PlatformNameRefusal("my-log", "duvran-log"),
              "Kamelet document 'my-log' has the name of the platform kamelet 'duvran-log'. A project kamelet can't "
              "take that name, so this document would never run. Rename the document. These names belong to the "
              "platform: duvran-log, duvran-event-sink, duvran-event-source, entitystore-sink, entitystore-source.");
    // A name that differs only in case is free to use, so there is no refusal.
    EXPECT_EQ(KameletDocuments::PlatformNameRefusal("my-log", "Duvran-Log"), std::nullopt);
}

}  // namespace
}  // namespace duvran::contracts
