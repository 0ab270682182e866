/*
 * Compares the text of generated integration files with golden files, then checks the promises
 * that other code relies on. The generated routes are fed to PlaceholderGrammar and
 * CamelSourceFiles, so a template that the platform's own readers would misread fails here. Other
 * tests cover how names are put into the text, how a document relates to its spec, and the order
 * of the kind and template lists. A deliberate change to a template needs the matching golden file
 * changed with it.
 */
#include "contracts/sources/IntegrationTemplates.h"

#include <gtest/gtest.h>

#include "contracts/sources/CamelSourceFiles.h"

#include <algorithm>

#include "contracts/sources/PlaceholderGrammar.h"
#include "support/BuildPaths.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

// The path starts at the source directory, so finding the golden files doesn't depend on a path
// relative to the working directory.
std::string Golden(const std::string& name) {
    return testing::ReadFile(std::string(duvran::testing::SourceDirectory()) +
                             "/tests/contracts/sources/IntegrationTemplates/" + name);
}

TEST(IntegrationTemplates, EveryTemplateMatchesItsGoldenFile) {
    struct Case {
        const char* golden;
        std::string text;
    };
    const Case cases[] = {
        {"route.camel.yaml", IntegrationTemplates::Route("orders")},
        {"http-endpoint.camel.yaml", IntegrationTemplates::HttpEndpointRoute("orders")},
        {"integration.yaml", IntegrationTemplates::Manifest("orders", "", "4.22.x")},
        {"integration-pinned.yaml", IntegrationTemplates::Manifest("orders", "4.18.1", "4.22.x")},
        {"mft.yaml", IntegrationTemplates::Document("mft", "orders", "shop")},
        {"schedule.yaml", IntegrationTemplates::Document("schedule", "orders", "shop")},
        {"event-source.yaml", IntegrationTemplates::Document("event-source", "orders", "shop")},
        {"event-channel.yaml", IntegrationTemplates::Document("event-channel", "orders", "shop")},
        {"event-subscription.yaml", IntegrationTemplates::Document("event-subscription", "orders", "shop")},
        {"change-tracking.yaml", IntegrationTemplates::Document("change-tracking", "orders", "shop")},
        {"api.yaml", IntegrationTemplates::ApiFile("orders", "shop", "<environment>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::string golden = Golden(c.golden);
        // An empty golden file ends the test here, before a comparison that would only show the
        // whole template as a difference.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(c.text, golden);
        // Exactly one final line feed and no carriage return.
        EXPECT_TRUE(c.text.ends_with("\n") && !c.text.ends_with("\n\n"));
        // The comparison with the golden file would still pass if both texts had the same stray
        // carriage return, so the generated text is also checked by itself.
        EXPECT_EQ(c.text.find('\r'), std::string::npos);
    }
}

// Without a pinned version the line is a comment that shows the default 4.22.x, so the manifest
// sets no version. With 4.18.1 the line is active and the default doesn't appear in it.
TEST(IntegrationTemplates, ManifestCamelVersionLine) {
    // Cuts out the text between the first and second line feed. If there were no second one,
    // substr would stop at the end of the text.
    auto secondLine = [](const std::string& text) {
        std::size_t start = text.find('\n') + 1;
        return text.substr(start, text.find('\n', start) - start);
    };
    EXPECT_EQ(secondLine(IntegrationTemplates::Manifest("orders", "", "4.22.x")),
              "# camelVersion: \"4.22.x\"");
    EXPECT_EQ(secondLine(IntegrationTemplates::Manifest("orders", "4.18.1", "4.22.x")),
              "camelVersion: \"4.18.1\"");
}

// Both routes must use exactly one placeholder, message, and ApplicationProperties must give it a
// value. Renaming it in just one of these places would leave a new integration with a property
// that Camel can't find.
TEST(IntegrationTemplates, RoutesReadTheMessageProperty) {
    for (const std::string& route :
         {IntegrationTemplates::Route("orders"), IntegrationTemplates::HttpEndpointRoute("orders")}) {
        PlaceholderGrammar::File file{"orders.camel.yaml", route};
        EXPECT_EQ(PlaceholderGrammar::PlaceholdersOf({&file, 1}), std::vector<std::string>{"message"});
        EXPECT_TRUE(route.starts_with("- route:\n"));
        EXPECT_EQ(CamelSourceFiles::RoleOf("orders.camel.yaml", route), CamelFileRole::Route);
    }
    EXPECT_EQ(IntegrationTemplates::ApplicationProperties, "message=hello from duvran\n");
}

TEST(IntegrationTemplates, SpecsByKind) {
    // The name x is a letter that the rest of an event-channel spec doesn't contain, so finding no
    // x after 'spec:' shows that the name isn't repeated there. Another letter could occur in the
    // fixed text and fail for no reason.
    std::string channel = IntegrationTemplates::Document("event-channel", "x", "p");
    EXPECT_EQ(channel.substr(channel.find("spec:")).find('x'), std::string::npos);
    // The channel name is derived from the document's name: erp gives erp-changes.
    EXPECT_TRUE(IntegrationTemplates::Document("change-tracking", "erp", "p")
                    .ends_with("\n  channel: erp-changes\n"));
    // Both kinds must give the same spec for the same name, so a change to one has to keep the
    // other in step.
    EXPECT_EQ(IntegrationTemplates::Spec("integration", "erp"),
              IntegrationTemplates::Spec("change-tracking", "erp"));
    // A spec stops without a line feed, while a whole document ends with exactly one, so whoever
    // joins specs to other text has to add it.
    EXPECT_FALSE(IntegrationTemplates::Spec("schedule", "n").ends_with("\n"));
    // Names go in as they are, even when they look like the template's own markers.
    EXPECT_TRUE(IntegrationTemplates::Route("@name@").ends_with("loggerName: @name@\n"));
}

TEST(IntegrationTemplates, TemplateAndKindNames) {
    // The order is part of the contract, since the comparison goes element by element and also
    // fails on a different length.
    const std::vector<std::string_view> kinds = {"integration",    "mft",           "schedule",
                                                 "event-source",   "event-channel", "event-subscription",
                                                 "change-tracking"};
    auto actualKinds = IntegrationTemplates::IntegrationKinds();
    EXPECT_TRUE(std::ranges::equal(actualKinds, kinds));
    // The template names are built from the kinds: integration, then http-endpoint, then the kinds
    // after the first, then api. Starting at the second kind keeps integration from appearing
    // twice, and a new kind has to show up in both lists.
    std::vector<std::string_view> names = {"integration", "http-endpoint"};
    names.insert(names.end(), kinds.begin() + 1, kinds.end());
    names.push_back("api");
    EXPECT_TRUE(std::ranges::equal(IntegrationTemplates::TemplateNames(), names));
}

}  // namespace
}  // namespace duvran::contracts
