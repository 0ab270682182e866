// The entity commands run whole against the test hub: the listing with its query, empty texts, value
// sizes and next-page hint; one entity with its value or its revisions; the delete with its question;
// and the sizes of real JSON values.
#include <gtest/gtest.h>

#include "cli/events/EntityCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The listing path, and below it the path of one entity, which adds the ID 42. Both carry the
// project and the type that the commands receive as the one argument shop/orders.
constexpr std::string_view kList = "/api/v1/environments/dev/projects/shop/entities/orders";
constexpr std::string_view kEntity = "/api/v1/environments/dev/projects/shop/entities/orders/42";

HubReply Items(const std::string& items) {
    return HubReply::Json(200, R"({"items":[)" + items + "]}");
}

// The data goes in as raw JSON, so a string value must bring its own quotes. Empty data leaves the
// member out, which is different from passing "null". The time has an offset and milliseconds on
// purpose: 10:20:30.123+01:00 has to print as 09:20:30 UTC.
std::string Entry(std::string_view id, std::string_view data) {
    return R"({"id":")" + std::string(id) + R"(","updatedAt":"2026-12-15T10:20:30.123+01:00")" +
           (data.empty() ? "" : R"(,"data":)" + std::string(data)) + "}";
}

// Holds one hub and one shell joined together. Text passed to the constructor is what the person
// types at the question, so "y\n" answers yes; without it a command has nobody to ask.
struct OnEntityHub {
    explicit OnEntityHub(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }
    // The line that the delete prints about where it acts. It has to be built at run time because
    // it contains the hub's address, and on which stream it is expected depends on the output
    // format.
    std::string Target() const {
        return "Target: " + hub.Url() + ", project shop (argument), environment dev (--env)\n";
    }

    TestHub hub;
    TestShell shell;
};

TEST(EntityList, SendsTheOptionsAsTheQueryAndWordsAnEmptyPage) {
    const std::string plain = "No entity of type shop/orders in environment dev.\n";
    const std::string filtered = "No entity of type shop/orders in environment dev matches the filters.\n";
    struct Case {
        std::vector<std::string> flags;
        std::string query;
        std::string error;
    };
    // Which empty text appears depends on the filters: a limit alone isn't one, and an empty
    // --updated-since counts as not given. The limits -1 and 5000 are sent as typed. A duration is
    // subtracted from the shell's clock, so 1h becoming 02:04:05 means that the clock stands at
    // 03:04:05, while a bare date starts at midnight UTC. Colons and spaces are percent-encoded.
    const Case cases[] = {
        {{}, "", plain},
        {{"--limit", "10"}, "?limit=10", plain},
        {{"--limit", "-1"}, "?limit=-1", plain},
        {{"--updated-since", ""}, "", plain},
        {{"--id-prefix", "a"}, "?idPrefix=a", filtered},
        {{"--before", "k 1"}, "?before=k%201", filtered},
        {{"--updated-since", "1h", "--id-prefix", "a", "--limit", "5000", "--after", "k"},
         "?updatedSince=2024-01-02T02%3A04%3A05.0000000Z&idPrefix=a&limit=5000&after=k",
         filtered},
        {{"--updated-since", "2026-12-15"}, "?updatedSince=2026-12-15T00%3A00%3A00.0000000Z", filtered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        OnEntityHub on;
        // The reply is an empty page in each case, so the cases differ in nothing but the query
        // sent and the wording that follows from the flags.
        on.hub.On("GET", std::string(kList) + c.query, Items(""));
        std::vector<std::string> words{"entities", "list", "shop/orders", "--env", "dev"};
        words.insert(words.end(), c.flags.begin(), c.flags.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The message goes to standard error, so a script reading standard output gets nothing for
        // an empty page, together with exit code 0.
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        // Compares the whole list of requests, which fixes the encoded query and also shows that
        // no second read was made.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kList) + c.query});
    }
}

TEST(EntityList, RefusesABadTimeOrLimitBeforeSendingAnything) {
    struct Case {
        std::vector<std::string> flags;
        std::string error;
    };
    // The two options are refused with different advice: a time may be a duration or a date, a
    // limit must be a whole number.
    const Case cases[] = {
        {{"--updated-since", "soon"},
         "error: 'soon' isn't a duration or a date: write --updated-since as a duration such as 90d or a "
         "date "
         "such as 2026-12-15.\n"},
        {{"--limit", "x"}, "error: 'x' isn't a whole number. Give --limit a whole number.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnEntityHub on;
        std::vector<std::string> words{"entities", "list", "shop/orders", "--env", "dev"};
        words.insert(words.end(), c.flags.begin(), c.flags.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        // Compares the start alone, so that the usage help which may follow the message isn't
        // fixed here.
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        EXPECT_EQ(run.Out, "");
        // No reply was queued, and none may be needed: the options are checked before the first
        // request, and a bad one ends with exit code 2.
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(EntityList, MeasuresEachValueAsTheReplyWroteIt) {
    OnEntityHub on;
    const std::string link = "<" + std::string(kList.substr(1)) + "?after=k2>; rel=\"next\"";
    // Sizes are those of the text in the reply, not of a value written out again. In b the space
    // counts, so {"x": 1} is 8; in c the escape counts as its six characters, so 1 + 6 + 2 quotes
    // is 9; 1.50 keeps its zero and is 4. A null is 4 bytes long, while f has no data at all and
    // shows "-". In g the member is found although its name is in capitals.
    on.hub.On("GET", std::string(kList) + "?before=k0",
              Items(Entry("a", R"("ab")") + "," + Entry("b", R"({"x": 1})") + "," +
                    Entry("c", R"("a\u00e9")") + "," + Entry("d", "null") + "," + Entry("e", "1.50") + "," +
                    Entry("f", "") + "," + R"({"id":"g","DATA":[1, 2],"updatedAt":"2026-12-15T09:20:30Z"})")
                  .With("Link", link));
    const auto run = on.Run({"entities", "list", "shop/orders", "--env", "dev", "--before", "k0"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "ID   UPDATED                   BYTES\n"
              "a    2026-12-15 09:20:30 UTC   4\n"
              "b    2026-12-15 09:20:30 UTC   8\n"
              "c    2026-12-15 09:20:30 UTC   9\n"
              "d    2026-12-15 09:20:30 UTC   4\n"
              "e    2026-12-15 09:20:30 UTC   4\n"
              "f    2026-12-15 09:20:30 UTC   -\n"
              "g    2026-12-15 09:20:30 UTC   6\n");
    // The hint repeats the command with the cursor from the Link header. The --before that was
    // typed is replaced by --after, not kept beside it.
    EXPECT_EQ(run.Error,
              "\nTo read more entities, run:\n"
              "  duvran entities list shop/orders --env dev --after k2\n");
}

TEST(EntityList, PrintsThePageAsItCameWithTheHintOnStandardError) {
    OnEntityHub on;
    const std::string link = "<" + std::string(kList.substr(1)) + "?after=k2>; rel=\"next\"";
    // The page is empty, so this also shows that JSON output prints the envelope and leaves out
    // the sentence about finding no entity.
    on.hub.On("GET", std::string(kList) + "?after=k1", Items("").With("Link", link));
    const auto run =
        on.Run({"entities", "list", "shop/orders", "--env", "dev", "--after", "k1", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "{\n  \"items\": []\n}\n");
    // The typed --after k1 gives way to k2 while -o json stays. With the hint on standard error,
    // standard output remains one parseable document.
    EXPECT_EQ(
        run.Error,
        "\nTo read more entities, run:\n  duvran entities list shop/orders --env dev -o json --after k2\n");
}

TEST(EntityList, AnEmptyPageWithANextLinkHasNoEmptyTextAndAFailedOneNoHint) {
    {
        OnEntityHub on;
        // An empty page that links onward doesn't mean that there are no entities, so saying so
        // would be wrong; the reader gets the hint and nothing else.
        on.hub.On("GET", std::string(kList),
                  Items("").With("Link", "<" + std::string(kList.substr(1)) + "?after=k2>; rel=\"next\""));
        const auto run = on.Run({"entities", "list", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error,
                  "\nTo read more entities, run:\n  duvran entities list shop/orders --env dev --after k2\n");
    }
    {
        OnEntityHub on;
        // The refusal carries a next link as well, so the missing hint must come from the failed
        // status and not from a missing header.
        on.hub.On("GET", std::string(kList),
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})")
                      .With("Link", "<" + std::string(kList.substr(1)) + "?after=k2>; rel=\"next\""));
        const auto run = on.Run({"entities", "list", "shop/orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error.find("To read more"), std::string::npos) << run.Error;
    }
}

TEST(EntityGet, PrintsTheRowsThenTheValueIndented) {
    struct Case {
        const char* name;
        std::string data;
        std::string out;
    };
    // The revision isn't part of the body: it is the 7 from the ETag header with its quotes
    // removed.
    const std::string rows =
        "Entity:    shop/orders/42\n"
        "Revision:  7\n"
        "Updated:   2026-12-15 09:20:30 UTC\n";
    // The value follows a blank line and is indented again, with é kept as a character and not
    // turned into an escape. A null is a value and prints as null, whereas a reply without data
    // ends after the rows, without the blank line.
    const Case cases[] = {
        {"object", R"({ "a" : 1, "b": [true, "é"] })",
         rows + "\n{\n  \"a\": 1,\n  \"b\": [\n    true,\n    \"é\"\n  ]\n}\n"},
        {"string", R"("ab")", rows + "\n\"ab\"\n"},
        {"null", "null", rows + "\nnull\n"},
        {"no value", "", rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEntityHub on;
        on.hub.On("GET", std::string(kEntity),
                  HubReply::Json(200, Entry("42", c.data)).With("ETag", "\"7\""));
        const auto run = on.Run({"entities", "get", "shop/orders", "42", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
    }
}

TEST(EntityGet, ListsTheRevisionsWithCompactValues) {
    struct Case {
        const char* name;
        std::string body;
        std::string out;
        // Defaults to success, so the one failing case is the one that has to name a code.
        int exitCode = 0;
    };
    // Here the reply is a bare array, not an object with items. Values are squeezed onto one line,
    // so { "a" : 1 } prints as {"a":1}. A null prints as "-", the same as the delete that has no
    // data, unlike in the description of a single entity. An empty array prints nothing, not even
    // the headings, and a reply of the wrong shape fails with 6.
    const Case cases[] = {
        {"revisions",
         R"([{"rev":3,"op":"put","data":{ "a" : 1 },"at":"2026-12-15T10:00:00Z"},)"
         R"({"rev":2,"op":"delete","at":"2026-12-14T10:00:00Z"},{"rev":1,"op":"put","data":null,"at":"2026-12-13T10:00:00Z"}])",
         "REVISION   OP       TIME                      DATA\n"
         "3          put      2026-12-15 10:00:00 UTC   {\"a\":1}\n"
         "2          delete   2026-12-14 10:00:00 UTC   -\n"
         "1          put      2026-12-13 10:00:00 UTC   -\n"},
        {"none", "[]", ""},
        // A reply that is no list is no empty list.
        {"not an array", R"({"items":[{"rev":1}]})", "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEntityHub on;
        on.hub.On("GET", std::string(kEntity) + "/revisions", HubReply::Json(200, c.body));
        const auto run = on.Run({"entities", "get", "shop/orders", "42", "--env", "dev", "--revisions"});
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // Ties the two together: standard error has text exactly when the run fails, so an empty
        // history stays silent.
        EXPECT_EQ(run.Error.empty(), c.exitCode == 0) << run.Error;
    }
}

TEST(EntityGet, ANotFoundEntityOrAMissingIdFails) {
    {
        OnEntityHub on;
        on.hub.On("GET", std::string(kEntity),
                  HubReply::Json(404, R"({"code":"not_found","detail":"No entity."})"));
        const auto run = on.Run({"entities", "get", "shop/orders", "42", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, "");
    }
    {
        // An ID given empty names no entity either.
        OnEntityHub on;
        // The argument is present but empty, so the check for missing arguments lets it through
        // and a later one refuses it, with a different message from the one for an ID left out. It
        // has to stop here, since an empty last segment would no longer name one entity in the
        // path.
        const auto run = on.Run({"entities", "get", "shop/orders", "", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: An entity ID is required.\n");
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

// The type and the ID are required arguments: leaving one out is a usage refusal before anything is
// sent, never a name check of an empty text.
TEST(EntityCommands, TheTypeAndTheIdAreRequired) {
    // The delete includes --yes so that the missing ID is what stops it, and not a question that
    // can't be answered.
    const std::vector<std::string> cases[] = {
        {"entities", "list", "--env", "dev"},
        {"entities", "get", "shop/orders", "--env", "dev"},
        {"entities", "delete", "shop/orders", "--env", "dev", "--yes"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[1]);
        OnEntityHub on;
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        // The second word is the command's own name, so the expected message and the help line to
        // run are built from it.
        EXPECT_EQ(run.Error, "error: Required argument missing for command: '" + words[1] +
                                 "'.\n       To see options, run:\n         duvran entities " + words[1] +
                                 " --help\n");
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(EntityDelete, AsksThenDeletesWithoutARevision) {
    const std::string question =
        "Integrations that read the changes of 'shop/orders' in environment 'dev' receive the delete.\n"
        "Delete it? [y/N] ";
    {
        // The shell has a terminal and a typed answer, so the command can ask its question before
        // it sends the request.
        OnEntityHub on("y\n");
        on.hub.On("DELETE", std::string(kEntity), HubReply::Status(204));
        const auto run =
            on.Run({"entities", "delete", "shop/orders", "42", "--env", "dev", "--reason", "clean up"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // With plain output at a terminal, the target line, the question and the result all go to
        // standard output, in this order.
        EXPECT_EQ(run.Out, on.Target() + question + "entity shop/orders/42 deleted\n");
        const auto requests = on.hub.Requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].method, "DELETE");
        // An absent header reads as nullopt. Without If-Match the delete doesn't depend on the
        // entity's current revision, so a change made in the meantime doesn't stop it.
        EXPECT_EQ(requests[0].Header("If-Match"), std::nullopt);
        // The text given with --reason travels as a request header and is sent with its space
        // unchanged.
        EXPECT_EQ(requests[0].Header("Duvran-Reason"), "clean up");
    }
    {
        OnEntityHub on("n\n");
        // Declining is a valid outcome, so the exit code is 0, but the hub must not have received
        // a request.
        const auto run = on.Run({"entities", "delete", "shop/orders", "42", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + question);
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        EXPECT_TRUE(Sent(on.hub).empty());
    }
    {
        OnEntityHub on;
        // With neither a typed answer nor --yes the command refuses with 2; it neither goes ahead
        // nor takes the silence as a no, which would have ended with 0.
        const auto run = on.Run({"entities", "delete", "shop/orders", "42", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(EntityDelete, PrintsTheDeletedRecordWithJson) {
    OnEntityHub on;
    // The delete is answered with 204, which has no body, so the revision 7 in the printed record
    // has to come from the ETag of this earlier read.
    on.hub.On("GET", std::string(kEntity), HubReply::Json(200, Entry("42", "1")).With("ETag", "\"7\""));
    on.hub.On("DELETE", std::string(kEntity), HubReply::Status(204));
    const auto run = on.Run({"entities", "delete", "shop/orders", "42", "--env", "dev", "-o", "json", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "{\n  \"kind\": \"entity\",\n  \"name\": \"42\",\n  \"project\": \"shop\",\n  \"environment\": "
              "\"dev\",\n  \"type\": \"orders\",\n  \"outcome\": \"deleted\",\n  \"revision\": 7,\n  \"id\": "
              "\"42\"\n}\n");
    // Standard output belongs to the JSON record, so the target line and the result move to
    // standard error. There is no question in between because of -y.
    EXPECT_EQ(run.Error, on.Target() + "entity shop/orders/42 deleted\n");
    // The read must come before the delete, as the entity can't be read afterwards. The extra
    // parentheses keep the comma in the braced list from splitting the macro's arguments.
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET " + std::string(kEntity), "DELETE " + std::string(kEntity)}));
    // Although the read has just supplied a revision, it is used for the record and not as a
    // condition on the delete.
    EXPECT_EQ(on.hub.Requests()[1].Header("If-Match"), std::nullopt);
}

// Every value the public JSON suite accepts, as an entity's value: listed with the length of its
// text, and read back re-indented.
TEST(EntityCorpus, EveryAcceptedValueIsMeasuredAndPrinted) {
    // Exactly the four whitespace characters of JSON. The library's isspace also accepts others,
    // such as the vertical tab, and depends on the locale.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& path : testing::CorpusFiles("json-test-suite", ".json")) {
        const std::string name = path.filename().string();
        // In the suite, the prefix y_ marks texts that a parser must accept; the others can't be
        // placed inside a reply that has to be valid JSON.
        if (!name.starts_with("y_")) continue;
        std::string text = testing::ReadFile(path);
        while (!text.empty() && isSpace(text.back())) text.pop_back();
        // Whitespace around a value belongs to the document that holds it and isn't part of the
        // size, so it must go before the text is measured. Whitespace inside the value stays and
        // counts.
        text.erase(0, text.find_first_not_of(" \t\n\r"));
        values.emplace_back(name, std::move(text));
    }
    // Without files the loops below would check nothing and the test would pass.
    ASSERT_FALSE(values.empty());
    std::string items;
    // The IDs e0, e1 and so on keep the entries distinct, and they follow the order of the values,
    // which the check by line relies on.
    for (std::size_t i = 0; i < values.size(); ++i)
        items += (i > 0 ? "," : "") + Entry("e" + std::to_string(i), values[i].second);
    OnEntityHub on;
    on.hub.On("GET", std::string(kList), Items(items));
    // Without headings the first line already belongs to the first value, so lines and values can
    // be walked side by side.
    const auto run = on.Run({"entities", "list", "shop/orders", "--env", "dev", "--no-headers"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    std::size_t at = 0;
    for (const auto& [name, text] : values) {
        SCOPED_TRACE(name);
        // Takes the output one line at a time, from the end of the line before. The assertion
        // after it stops the test when there are fewer lines than values, before npos is used as a
        // length.
        const std::size_t end = run.Out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = run.Out.substr(at, end - at);
        // The size is the last column. The three spaces in front make the match cover the whole
        // number: a plain suffix of 12 would also fit 112.
        EXPECT_TRUE(line.ends_with("   " + std::to_string(text.size()))) << line;
        at = end + 1;
    }
    for (const auto& [name, text] : values) {
        SCOPED_TRACE(name);
        // Each value gets its own hub, because the path of the entity is the same for all of them.
        OnEntityHub one;
        one.hub.On("GET", std::string(kEntity), HubReply::Json(200, Entry("42", text)));
        const auto read = one.Run({"entities", "get", "shop/orders", "42", "--env", "dev"});
        EXPECT_EQ(read.ExitCode, 0) << read.Error;
        // The first blank line separates the rows from the value, and adding 2 steps over both of
        // its newlines.
        const std::size_t blank = read.Out.find("\n\n");
        ASSERT_NE(blank, std::string::npos);
        // The output is indented again and so differs from the source as text. Parsing both sides
        // compares the values themselves.
        EXPECT_EQ(json::Parse(read.Out.substr(blank + 2)), json::Parse(text));
    }
}

TEST(EntityWords, TheGroupsListTheirCommands) {
    // These runs need no hub, since a group without a command and a help page are answered without
    // a request. Leaving out the command is a usage error with exit code 2, whereas asking for
    // help succeeds.
    const auto alone = testing::RunInProcess({"entities"});
    EXPECT_EQ(alone.ExitCode, 2);
    EXPECT_TRUE(
        alone.Error.starts_with("error: Choose the command to run, such as 'duvran entities list'.\n"))
        << alone.Error;
    const auto help = testing::RunInProcess({"entities", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* command : {"list", "get", "delete"}) {
        SCOPED_TRACE(command);
        // The newline and two spaces before the name and the space after it match a row of the
        // command list, so the word turning up in a sentence of the help isn't enough.
        EXPECT_NE(help.Out.find(std::string("\n  ") + command + " "), std::string::npos) << help.Out;
    }
    const auto policy = testing::RunInProcess({"entitystore", "policy", "--help"});
    EXPECT_EQ(policy.ExitCode, 0);
    // The policy group is checked for its own two commands, in the same way as the rows above.
    for (const char* command : {"set", "delete"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(policy.Out.find(std::string("\n  ") + command + " "), std::string::npos) << policy.Out;
    }
}

}  // namespace
}  // namespace duvran::cli
