// API deployment documents: bodies copied from the stored spec less what the hub manages, member
// order and number text kept; gateway changes that drop the rules and relays no longer served, with
// a note for each; short digests; the read that tells "not deployed" from a refusal; and the write
// with its precondition, its result line, the hub's warnings and the served-at addresses.
#include "cli/fleet/ApiDeployments.h"

#include <gtest/gtest.h>

#include "cli/kit/ApiOnHub.h"
#include "cli/kit/Arguments.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The three parts also form the tail of kDeployment and the 'p/orders@1' in the expected notes and
// result lines, so a change here has to be made in those texts too.
const ApiVersionName kOrders{"p", "orders", "1"};
constexpr const char* kDeployment = "/api/v1/environments/dev/projects/p/api-deployments/orders/1";

json::Value Parsed(std::string_view text) {
    return json::Parse(text);
}

// Takes a whole document rather than its spec, so 'id' and 'status' beside the spec must not reach
// the body either.
TEST(ApiDeployments, ABodyIsTheStoredSpecLessWhatTheHubManages) {
    const std::string stored =
        R"({"id":"x","spec":{"definition":{"type":"rest"},"gateways":["a"],"definitionDigest":"sha256:00",)"
        R"("previous":{"type":"rest"},"variableOverrides":{"k":"v"},"deployedAt":"2024-01-01T00:00:00Z",)"
        R"("deployedBy":"user:u1","rules":{"a":{}},"apiUid":"u","versionUid":"v","gatewayUids":["g"],)"
        R"("zz":{"n":1.50},"via":{}},"status":{"warnings":[]}})";
    const json::Value document = Parsed(stored);

    // The digest, the previous definition, the deployment stamps and the uids go along with the
    // definition itself. A member such as 'zz', which isn't among the managed ones, passes
    // through, so settings the client doesn't know survive a redeploy. Its 1.50 must not turn into
    // 1.5, which a round trip through a floating-point number would do.
    EXPECT_EQ(
        json::Write(ApiDeployments::BodyFrom(&document)),
        R"({"gateways":["a"],"variableOverrides":{"k":"v"},"rules":{"a":{}},"zz":{"n":1.50},"via":{}})");
    // A null document stands for a version that isn't deployed yet. It gives an empty object, as
    // does a spec that is an array, so callers can set members on the result without a check of
    // their own.
    EXPECT_EQ(json::Write(ApiDeployments::BodyFrom(nullptr)), "{}");
    const json::Value withoutSpec = Parsed(R"({"id":"x","spec":[1]})");
    EXPECT_EQ(json::Write(ApiDeployments::BodyFrom(&withoutSpec)), "{}");
    // The document is as it was.
    EXPECT_EQ(document, Parsed(stored));
}

// Runs the two functions in the order a caller needs: LeftWith compares the spec as it still is
// with the new names, then OnGateways changes that spec in place. The other way round there would
// be nothing left to report.
TEST(ApiDeployments, OnGatewaysKeepsOnlyTheRulesAndRelaysOfTheNamedGatewaysAndLeftWithSaysWhatGoes) {
    struct Case {
        const char* name;
        std::string spec;
        std::vector<std::string> names;
        std::string body;
        std::vector<std::string> notes;
    };
    // In the first case the names go from a, c to a, b. The rules of 'c' go. The relay from 'a' to
    // 'c' goes because one of its ends is no longer named, while the one from 'b' to 'a' stays
    // with both ends named. The note names the end that leaves, be it the target, as here, or the
    // source, as 'x' in the second case. Gateways are replaced where they stand, or appended last
    // when the spec had none.
    const Case cases[] = {
        {"rules and relays",
         R"({"variableOverrides":{},"gateways":["a","c"],"rules":{"a":{"networks":["n"]},"c":{}},"via":{"a":"c","b":"a"}})",
         {"a", "b"},
         R"({"variableOverrides":{},"gateways":["a","b"],"rules":{"a":{"networks":["n"]}},"via":{"b":"a"}})",
         {"note: 'p/orders@1' leaves gateway 'c' and loses its rules there.",
          "note: 'p/orders@1' leaves gateway 'c' and loses its relay from 'a' to 'c'."}},
        {"gateways appended when missing",
         R"({"rules":{"x":{}},"via":{"x":"a"}})",
         {"a"},
         R"({"rules":{},"via":{},"gateways":["a"]})",
         {"note: 'p/orders@1' leaves gateway 'x' and loses its rules there.",
          "note: 'p/orders@1' leaves gateway 'x' and loses its relay from 'x' to 'a'."}},
        {"names differing in case are different gateways",
         R"({"gateways":["A"],"rules":{"A":{}},"via":{"a":"A"}})",
         {"a"},
         R"({"gateways":["a"],"rules":{},"via":{}})",
         {"note: 'p/orders@1' leaves gateway 'A' and loses its rules there.",
          "note: 'p/orders@1' leaves gateway 'A' and loses its relay from 'a' to 'A'."}},
        {"rules and relays that are no objects stay as they are",
         R"({"rules":null,"via":[1]})",
         {},
         R"({"rules":null,"via":[1],"gateways":[]})",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json::Value spec = Parsed(c.spec);

        EXPECT_EQ(ApiDeployments::LeftWith(spec, c.names, kOrders.Qualified()), c.notes);
        ApiDeployments::OnGateways(spec, c.names);
        EXPECT_EQ(json::Write(spec), c.body);
        // Once the spec has been changed, the same names must give no notes, which shows that both
        // functions agree on what counts as no longer served. It holds as well for rules and
        // relays that are no objects, which neither function touches.
        EXPECT_TRUE(ApiDeployments::LeftWith(spec, c.names, kOrders.Qualified()).empty());
    }
}

// The text up to the first colon is dropped, at most twelve characters of the rest are kept, and a
// dash stands in when nothing remains. So 'md5:a:b' gives 'a:b', and 'sha256:' gives '-' just as a
// missing digest does.
TEST(ApiDeployments, ShortDigest) {
    struct Case {
        std::optional<std::string_view> digest;
        std::string shown;
    };
    // The first case holds a view into this string, so it must be a named local that lives as long
    // as the cases; a temporary would leave the view dangling.
    const std::string full = "sha256:" + std::string("0123456789abcdef") + std::string(48, 'f');
    // The literal with the escape character is split before its 'b' because a hex escape takes in
    // as many hex digits as follow. In the last case the cut counts characters, not bytes: twelve
    // two-byte letters remain, where a cut after twelve bytes would leave six.
    const Case cases[] = {
        {full, "0123456789ab"},
        {"", "-"},
        {std::nullopt, "-"},
        {"abc", "abc"},
        {"sha256:", "-"},
        {"md5:a:b", "a:b"},
        {"x:a\x1b"
         "b",
         "a\\x1bb"},
        {"0123456789abc", "0123456789ab"},
        {"x:"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.digest.value_or("(none)")));
        EXPECT_EQ(ApiDeployments::ShortDigest(c.digest), c.shown);
    }
}

// Reads the deployment of p/orders@1 in dev and prints what the read gave.
int PrintRead(Session& call, const std::string&) {
    // The refusal has to be looked at before the document. A 404 gives no refusal, no document and
    // no revision, while a 403 gives a refusal, which Fail prints and turns into the exit code.
    const StoredRecord read = ApiDeployments::Read(call, "dev", kOrders);
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    call.Shell.Out.WriteLine(read.Found() ? json::Write(read.Document()) : "no document");
    call.Shell.Out.WriteLine(read.Revision() ? read.Revision()->Tag() : "no revision");
    return 0;
}

TEST(ApiDeployments, ReadTellsANotDeployedVersionFromARefusal) {
    struct Case {
        const char* name;
        HubReply reply;
        int exitCode;
        std::string out;
        std::string error;
    };
    // The revision keeps the quotes of its ETag, so the tag prints as "7" with them and can go
    // back to the hub unchanged as a precondition.
    const Case cases[] = {
        {"not deployed", HubReply::Json(404, R"({"code":"not_found","detail":"No such deployment."})"), 0,
         "no document\nno revision\n", ""},
        {"forbidden", HubReply::Json(403, R"({"code":"forbidden","detail":"You may not."})"), 3, "",
         "error: You may not.\n"},
        {"deployed", HubReply::Json(200, R"({"version":"1","spec":{"gateways":["a"]}})").With("ETag", "\"7\""), 0,
         "{\"version\":\"1\",\"spec\":{\"gateways\":[\"a\"]}}\n\"7\"\n", ""},
        // A write starts from this document at its revision: one that doesn't read is no empty one.
        {"a body that is no object", HubReply::Json(200, "[]"), 6, "",
         "error: Unexpected reply from the server.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kDeployment, c.reply);
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"call"}, Calls(PrintRead));

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        // One GET and nothing more: neither the 404 nor the 403 leads to a second attempt or to
        // another request.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{std::string("GET ") + kDeployment});
    }
}

// Reads the deployment of p/orders@1 in dev, puts it on the gateways of the argument and writes it
// back over the revision read, as the deployment commands do.
int Redeploy(Session& call, const std::string& gateways) {
    // Returning on a refusal keeps the write from running on a body that starts out empty, which
    // would replace a deployment the caller merely failed to read.
    const StoredRecord read = ApiDeployments::Read(call, "dev", kOrders);
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    // When nothing is deployed the null pointer gives an empty object, OnGateways then adds the
    // gateways to it, and the revision handed to Write is empty, so the PUT carries no
    // precondition.
    json::Value body = ApiDeployments::BodyFrom(read.Found() ? &read.Document() : nullptr);
    ApiDeployments::OnGateways(body, Arguments::Split(gateways));
    return ApiDeployments::Write(call, "dev", kOrders, body, read.Revision());
}

// Holds managed members that must not be sent back, a number whose text must last, and a string
// with characters that the writer escapes.
const char* const kStored =
    R"({"kind":"api-deployment","version":"1","spec":{"gateways":["a"],"definition":{"type":"rest"},)"
    R"("definitionDigest":"sha256:00","zz":{"n":1.50,"s":"<é>"}}})";

// The hub's reply to the PUT. The argument is pasted in as raw JSON array members, so callers
// bring their own quotes and commas, and an empty argument gives an empty list.
std::string Written(std::string warnings) {
    return R"({"kind":"api-deployment","version":"1","spec":{"gateways":["a","b"],)"
           R"("definitionDigest":"sha256:0123456789abcdef0123"},"status":{"warnings":[)" +
           warnings + "]}}";
}

// Answers the two reads that follow a printed write. The list has an entry for gateway 'a' but
// none for 'b', which is why a deployment on both yields a single served-at line.
void ServeAddresses(TestHub& hub) {
    hub.On("GET", "/api/v1/projects/p/apis/orders", HubReply::Json(200, R"({"name":"orders","spec":{"prefix":"orders"}})"));
    hub.On("GET", "/api/v1/gateways?environment=dev",
           HubReply::Json(200, R"({"items":[{"id":"a","spec":{"hostnames":["api.example.com"]}}]})"));
}

TEST(ApiDeployments, AWriteSendsTheBodyOverTheRevisionReadAndPrintsItsOutcome) {
    struct Case {
        const char* name;
        int status;
        std::string warnings;
        std::string out;
    };
    // The status picks the word: 201 prints 'created' and 200 'updated'. Line breaks inside a
    // warning are kept, with the line after 'Not served:' indented and the one after 'a' not. An
    // escape character is printed as visible text, so a warning can't steer the terminal. The
    // revision is shown without the quotes of its ETag, "8" becoming 8.
    const Case cases[] = {
        {"created", 201, "",
         "api-deployment dev/p/orders@1 created (gateways a, b; definition 0123456789ab; revision 8)\n"
         "Served at https://api.example.com/orders/1 (gateway a).\n"},
        {"updated, with warnings", 200, R"("Not served:\nfix it","a\nb","\u001b[31m")",
         "api-deployment dev/p/orders@1 updated (gateways a, b; definition 0123456789ab; revision 8)\n"
         "Not served:\n"
         "  fix it\n"
         "a\n"
         "b\n"
         "\\x1b[31m\n"
         "Served at https://api.example.com/orders/1 (gateway a).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kDeployment, HubReply::Json(200, kStored).With("ETag", "\"7\""));
        hub.On("PUT", kDeployment, HubReply::Json(c.status, Written(c.warnings)).With("ETag", "\"8\""));
        ServeAddresses(hub);
        TestShell shell;
        // Even with this value set, the PUT below must carry no Duvran-Origin header.
        shell.Variable("DUVRAN_ORIGIN", "git@example.com:shop.git");
        OnHub(shell, hub);

        auto run = shell.Run({"call", "a,b", "--reason", "why"}, Calls(Redeploy));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, "");
        // An assertion rather than an expectation, because the next line takes the second request
        // by index and must not run when fewer were sent.
        ASSERT_EQ(Sent(hub),
                  (std::vector<std::string>{
                      std::string("GET ") + kDeployment, std::string("PUT ") + kDeployment,
                      "GET /api/v1/projects/p/apis/orders", "GET /api/v1/gateways?environment=dev"}));
        const auto put = hub.Requests()[1];
        // The definition and its digest are gone, the gateways stay at their old place with 'b'
        // added, and 1.50 keeps its text. Angle brackets and letters beyond ASCII go out as
        // escapes with upper-case hex digits, so the comparison is with the exact bytes, not with
        // an equal JSON value.
        EXPECT_EQ(put.body, R"({"gateways":["a","b"],"zz":{"n":1.50,"s":"\u003C\u00E9\u003E"}})");
        EXPECT_EQ(put.Header("If-Match"), "\"7\"");
        EXPECT_EQ(put.Header("Duvran-Reason"), "why");
        EXPECT_EQ(put.Header("Duvran-Origin"), std::nullopt);
        EXPECT_EQ(put.Header("Content-Type"), "application/json; charset=utf-8");
    }
}

// The empty argument splits into no names at all, not into one empty name, so the body holds an
// empty list. The reply has neither a digest nor an ETag: the result line shows a dash for the
// first and leaves the revision out altogether. No served-at line follows, although the address
// reads would be answered.
TEST(ApiDeployments, AFirstDeploymentHasNoPreconditionAndAnEmptyGatewayListSaysSo) {
    TestHub hub;
    hub.On("GET", kDeployment, HubReply::Json(404, R"({"code":"not_found"})"));
    hub.On("PUT", kDeployment, HubReply::Json(201, R"({"version":"1","spec":{}})"));
    ServeAddresses(hub);
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"call", ""}, Calls(Redeploy));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "api-deployment dev/p/orders@1 created (gateways , definition -)\n");
    const auto put = hub.Requests()[1];
    EXPECT_EQ(put.body, R"({"gateways":[]})");
    EXPECT_EQ(put.Header("If-Match"), std::nullopt);
}

// The reply is indented but otherwise whole, its warnings staying inside the document instead of
// following as text. The addresses have no place in it, so they aren't read: two requests go out
// and the hub is given no replies for more.
TEST(ApiDeployments, WithJsonOnlyTheReplyIsPrinted) {
    TestHub hub;
    hub.On("GET", kDeployment, HubReply::Json(200, kStored).With("ETag", "\"7\""));
    hub.On("PUT", kDeployment, HubReply::Json(200, Written(R"("careful")")).With("ETag", "\"8\""));
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"call", "a,b", "-o", "json"}, Calls(Redeploy));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, R"({
  "kind": "api-deployment",
  "version": "1",
  "spec": {
    "gateways": [
      "a",
      "b"
    ],
    "definitionDigest": "sha256:0123456789abcdef0123"
  },
  "status": {
    "warnings": [
      "careful"
    ]
  }
}
)");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(hub.Requests().size(), 2u);
}

// A refusal ends the command after the PUT, with no result line on standard output and no address
// reads. The 200 with an unreadable body fails too, since the success status alone doesn't give
// the outcome to print; it exits with 6, as an unreadable reply to the read does.
TEST(ApiDeployments, ARefusedWriteIsPrintedAlone) {
    struct Case {
        const char* name;
        HubReply reply;
        int exitCode;
    };
    const Case cases[] = {
        {"a changed revision", HubReply::Json(409, R"({"code":"revision_changed","detail":"Changed."})"), 5},
        {"a reply that is no JSON", HubReply::Json(200, "{not json"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        hub.On("GET", kDeployment, HubReply::Json(200, kStored).With("ETag", "\"7\""));
        hub.On("PUT", kDeployment, c.reply);
        TestShell shell;
        OnHub(shell, hub);

        auto run = shell.Run({"call", "a"}, Calls(Redeploy));

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
        EXPECT_EQ(hub.Requests().size(), 2u);
    }
}

}  // namespace
}  // namespace duvran::cli
