#include "cli/output/Table.h"

#include "cli/base/Cancellation.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

using console::StringWriter;

Table Integrations() {
    Table table({"name", "state"});
    table.Add({"orders", "running"});
    table.Add({"billing-sync", "stopped"});
    return table;
}

TEST(Table, ColumnsAlignWithThreeSpacesAndNoTrailingBlanks) {
    EXPECT_EQ(Integrations().Compose(false, false), "NAME" + std::string(11, ' ') +
                                                        "STATE\n"
                                                        "orders" +
                                                        std::string(9, ' ') +
                                                        "running\n"
                                                        "billing-sync" +
                                                        std::string(3, ' ') + "stopped\n");
}

TEST(Table, CellsAreMadeTerminalSafeAndMeasuredInUtf16Units) {
    Table table({"name", "note"});
    table.Add({"a\nb", "x"});              // shows as a\nb: four units
    table.Add({"\xC3\xA9", "y"});          // é counts 1
    table.Add({"\xF0\x9F\x98\x80", "z"});  // an emoji counts 2
    table.Add({"\x1b[31mred", ""});        // ESC written out; an empty cell shows "-"
    // The widest cell, ESC written out, is 11 units: the second column starts at 14.
    auto pad = [](std::size_t n) { return std::string(n, ' '); };
    EXPECT_EQ(table.Compose(false, false), "NAME" + pad(10) + "NOTE\n" + "a\\nb" + pad(10) + "x\n" +
                                               "\xC3\xA9" + pad(13) + "y\n" + "\xF0\x9F\x98\x80" + pad(12) +
                                               "z\n" + "\\x1b[31mred" + pad(3) + "-\n");
}

// A cell that holds a private key shows the mark where the key stands, and a key written over the
// cells of one column, one row a line, shows it in each of them through its end line.
TEST(Table, APrivateKeyShowsAsTheMarkInItsCellsAndOverAColumn) {
    const std::string key = "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
    Table table({"name", "note"});
    table.Add({key, "x " + key}, {"seen", key, "-----BEGIN PRIVATE KEY-----", "MIIE"});
    // A begin line after other words shows as it stands; the key's lines after it do not.
    table.Add({"orders", "key: -----BEGIN PRIVATE KEY-----\r"});
    table.Add({"", "  MIIEvQIBADANBgkqhkiG9w0B\r"});
    table.Add({"b", "  -----END PRIVATE KEY-----\r"});
    table.Add({"c", "after"});
    // The key's last line end stays a written-out line end after the mark.
    EXPECT_EQ(table.Compose(false, false),
              "NAME                       NOTE\n"
              "[private key withheld]\\n   x [private key withheld]\\n\n"
              "    seen\n"
              "    [private key withheld]\\n\n"
              "    [private key withheld]\n"
              "    [private key withheld]\n"
              "orders                     key: -----BEGIN PRIVATE KEY-----\\r\n"
              "-                          [private key withheld]\n"
              "b                          [private key withheld]\\r\n"
              "c                          after\n");
    EXPECT_EQ(table.Compose(false, true), "[private key withheld]\\n\norders\n-\nb\nc\n");
}

// A table printed as its rows come is a stream: a begin line no key follows withholds its column no
// longer than the longest key's lines.
TEST(Table, AStreamedTableGoesOnAfterABeginLineNoKeyFollows) {
    StringWriter out;
    StreamedTable streamed(out, true, false, {"note"});
    streamed.Add({"-----BEGIN PRIVATE KEY-----"});
    for (std::size_t line = 1; line < contracts::KeyRun::kLongestKeyLines; ++line) streamed.Add({"MIIE"});
    streamed.Add({"goes on"});
    const std::string text = out.Text();
    EXPECT_EQ(text.find("MIIE"), std::string::npos);
    EXPECT_TRUE(text.ends_with("[private key withheld]\ngoes on\n")) << text.substr(text.size() - 80);
}

TEST(Table, RowsAreCutOrFilledToTheColumns) {
    Table table({"name", "state", "age"});
    table.Add({"orders"});
    table.Add({"billing", "running", "1d ago", "extra"});
    EXPECT_EQ(table.Compose(true, false),
              "orders    -         -\n"
              "billing   running   1d ago\n");
}

// The header left out doesn't widen the columns; printed, it does.
TEST(Table, WithoutTheHeaderLineColumnsFitTheRows) {
    Table table({"integration", "state"});
    table.Add({"a", "b"});
    table.Add({"cd", "e"});
    EXPECT_EQ(table.Compose(true, false), "a    b\ncd   e\n");
    EXPECT_EQ(table.Compose(false, false), "INTEGRATION   STATE\na             b\ncd            e\n");

    StringWriter out;
    StreamedTable streamed(out, true, false, {"integration", "state"});
    streamed.Add({"a", "b"});
    streamed.Add({"cd", "e"});
    EXPECT_EQ(out.Text(), "a   b\ncd   e\n");
}

TEST(Table, NamesOnlyPrintsTheNameColumn) {
    Table table({"project", "name"});
    table.NameColumn = 1;
    table.Add({"sales", "orders"});
    table.Add({"sales", ""});
    EXPECT_EQ(table.Compose(false, true), "orders\n-\n");
}

TEST(Table, DetailLinesAreIndentedUnderTheirRow) {
    Table table({"name", "state"});
    table.Add({"orders", "failed"}, {"", "Route r1 failed.", "line\x07two"});
    table.Add({"billing", "running"}, {"", ""});
    EXPECT_EQ(table.Compose(false, false),
              "NAME      STATE\n"
              "orders    failed\n"
              "    Route r1 failed.\n"
              "    line\\x07two\n"
              "billing   running\n");
    EXPECT_EQ(table.Compose(false, true), "orders\nbilling\n");
}

TEST(Table, WriteSendsRowsToOutputAndTheEmptyTextToErrorOnly) {
    struct Case {
        const char* name;
        bool rows;
        std::optional<std::string> empty;
        bool namesOnly;
        std::string out;
        std::string error;
    } cases[] = {
        {"rows", true, "No integrations.", false, Integrations().Compose(false, false), ""},
        {"empty with its text", false, "No integrations.", false, "", "No integrations.\n"},
        {"empty with -q", false, "No integrations.", true, "", ""},
        {"empty without a text", false, std::nullopt, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = c.rows ? Integrations() : Table({"name", "state"});
        table.Empty = c.empty;
        StringWriter out, error;
        table.Write(out, error, false, c.namesOnly);
        EXPECT_EQ(out.Text(), c.out);
        EXPECT_EQ(error.Text(), c.error);
    }
}

// A stop that comes while a long table is laid out ends the run before any of it is written.
TEST(Table, AStopBeforeTheWriteWritesNothing) {
    std::stop_source stop;
    stop.request_stop();
    StringWriter out, error;
    EXPECT_THROW(Integrations().Write(out, error, false, false, stop.get_token()), OperationCancelled);
    EXPECT_EQ(out.Text(), "");
}

TEST(StreamedTable, WidthsOnlyGrowAndPrintedLinesStay) {
    StringWriter out;
    StreamedTable table(out, false, false, {"name", "state"});
    table.Add({"short", "running"});
    table.Add({"billing-sync", "stopped"});
    table.Add({"a", "x"});
    // The header goes out before the first row widens the column.
    EXPECT_EQ(out.Text(),
              "NAME   STATE\n"
              "short   running\n"
              "billing-sync   stopped\n"
              "a              x\n");
}

TEST(StreamedTable, WidenSizesColumnsBeforeTheFirstRow) {
    StringWriter out;
    StreamedTable table(out, false, false, {"name", "state"});
    table.Widen({"billing-sync", "x"});
    table.Add({"a", "b"});
    EXPECT_EQ(out.Text(), "NAME           STATE\na              b\n");
}

TEST(StreamedTable, NamesOnlyAndNoRows) {
    StringWriter names;
    StreamedTable quiet(names, false, true, {"name", "state"});
    quiet.Add({"", "running"});
    quiet.Add({"orders", "running"});
    EXPECT_EQ(names.Text(), "-\norders\n");

    StringWriter nothing;
    StreamedTable none(nothing, false, false, {"name"});
    EXPECT_EQ(nothing.Text(), "");
}

}  // namespace
}  // namespace duvran::cli
