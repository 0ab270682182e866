#include "cli/output/Detail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

TEST(Detail, ValuesStartInOneColumnTwoSpacesAfterTheLongestLabel) {
    Detail detail;
    detail.Add("name", "orders").Add("project", "sales").Add("labels", "-");
    EXPECT_EQ(detail.Compose(),
              "Name:     orders\n"
              "Project:  sales\n"
              "Labels:   none\n");
}

TEST(Detail, RowsSkipEmptyValuesAndWriteOutControls) {
    std::vector<std::string> labels = {"", "team=a", "", "tier=1"};
    std::vector<std::string> lines = {"first", "second"};
    std::vector<std::string> empty;
    Detail detail;
    detail.Add("name", "")
        .Add("note", std::optional<std::string>())
        .Add("labels", labels)
        .Add("created", std::optional<Moment>(*ParseIsoMoment("2026-01-02T03:04:05Z")))
        .Add("updated", std::optional<Moment>())
        .Add("message", "two\nlines")
        .Add("dashes", "--")
        .AddRows("errors", lines)
        .AddRows("none", empty);
    EXPECT_EQ(detail.Compose(),
              "Labels:   team=a, tier=1\n"
              "Created:  2026-01-02 03:04 UTC\n"
              "Message:  two\\nlines\n"
              "Dashes:   --\n"
              "Errors:   first\n"
              "          second\n");
}

// A value that holds a private key shows the mark where the key stands, and a key written over a
// list's values, one a line, shows it in each of them through its end line.
TEST(Detail, APrivateKeyShowsAsTheMarkInItsValueAndOverAList) {
    const std::string key = "-----BEGIN RSA PRIVATE KEY-----\r\nMIIE\r\n-----END RSA PRIVATE KEY-----";
    const std::vector<std::string> hosts = {"a.example", key, "b.example"};
    const std::vector<std::optional<std::string>> names = {"-----BEGIN PRIVATE KEY-----", "MIIE", std::nullopt,
                                                           "-----END PRIVATE KEY-----", std::string("n")};
    const std::vector<std::string> under = {"  -----BEGIN PRIVATE KEY-----", "  MIIE", "  -----END PRIVATE KEY-----",
                                            "kept"};
    Detail detail;
    detail.Add("name", key)
        .Add("note", std::optional<std::string>(key))
        .Add("hosts", hosts)
        .Add("names", names)
        .AddRows("errors", under)
        .AddUnder(under);
    EXPECT_EQ(detail.Compose(),
              "Name:    [private key withheld]\n"
              "Note:    [private key withheld]\n"
              "Hosts:   a.example, [private key withheld], b.example\n"
              "Names:   [private key withheld], [private key withheld], [private key withheld], n\n"
              "Errors:    [private key withheld]\n"
              "         [private key withheld]\n"
              "         [private key withheld]\n"
              "         kept\n"
              "           [private key withheld]\n"
              "         [private key withheld]\n"
              "         [private key withheld]\n"
              "         kept\n");
}

TEST(Detail, RowsUnderNoKeyStartWithTwoSpaces) {
    std::vector<std::string> values = {"a", ""};
    Detail detail;
    detail.AddUnder(values);
    EXPECT_EQ(detail.Compose(), "  a\n  \n");
}

TEST(Detail, SectionsAreTitledTablesSeparatedByOneEmptyLine) {
    Table versions({"version", "state"});
    versions.Add({"3", "live"});
    Table events({"event"});
    events.Add({"deployed"});

    Detail onlyEmpty;
    onlyEmpty.AddTable("versions", Table({"version"}));
    EXPECT_EQ(onlyEmpty.Compose(), "");

    Detail detail;
    detail.Add("name", "orders").AddTable("versions", versions).AddTable("events", events);
    EXPECT_EQ(detail.Compose(),
              "Name:  orders\n"
              "\n"
              "VERSIONS\n"
              "VERSION   STATE\n"
              "3         live\n"
              "\n"
              "EVENTS\n"
              "EVENT\n"
              "deployed\n");

    Detail sectionFirst;
    sectionFirst.AddTable("events", events);
    EXPECT_EQ(sectionFirst.Compose(), "EVENTS\nEVENT\ndeployed\n");
}

}  // namespace
}  // namespace duvran::cli
