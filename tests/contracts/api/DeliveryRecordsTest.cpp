// The JSON forms of the delivery records: apply results, prunes, deployment edits, source uploads
// and dry runs, templates, delete plans, resolved configuration, secret writes, Camel lines, the
// hub's version and kamelet listings. Requests are written strictly and replies read leniently,
// compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "contracts/api/ApplyResult.h"
#include "contracts/api/CamelLines.h"
#include "contracts/api/ConfigurationPrune.h"
#include "contracts/api/DeletePlans.h"
#include "contracts/api/DeploymentEdit.h"
#include "contracts/api/IntegrationTemplate.h"
#include "contracts/api/KameletUses.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/api/SourceDryRun.h"
#include "contracts/api/SourceListing.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SpecCases.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

// Checks the delivery records in both directions through two shared helpers, one writing strictly
// and one reading leniently. Most tests first look at members of a value built or read by hand,
// then hand a table of SpecCase rows to CheckSpecCases. The thread through them is presence:
// unset, null, empty and zero are different inputs, and each record decides which of them stay
// apart in its JSON. Expected texts are compared byte for byte, so member order and escapes count
// as much as values. The tests keep no state between them.
template <class T>
std::string Strictly(const T& value) {
    return DuvranJson::Write(value, DuvranJson::Strict);
}
// T appears only in the return type, so each call has to name it. It may be an optional, which
// lets a reply of null read as none.
template <class T>
T Leniently(const char* text) {
    return DuvranJson::Read<T>(text, DuvranJson::Lenient);
}

TEST(ApplyResult, RowsWriteOnlyWhatTheyHoldInTableOrder) {
    const auto rows =
        Elements(std::vector<ApplyResult>{{.kind = "project", .name = "p", .outcome = "created"}});
    EXPECT_EQ(Strictly(rows), R"([{"kind":"project","name":"p","outcome":"created"}])");
    // Designated initialisers must follow the order in which the members are declared. The
    // expected text has the same order and skips members left unset, such as project and error.
    const ApplyResult build{.kind = "integration",
                            .name = "orders",
                            .outcome = "created",
                            .revision = 7,
                            .version = "1.0.1",
                            .buildSeconds = 12.5,
                            .nextStart = NextStart{"dev", "latest"}};
    EXPECT_EQ(
        Strictly(build),
        R"({"kind":"integration","name":"orders","outcome":"created","revision":7,"version":"1.0.1","buildSeconds":12.5,"nextStart":{"environment":"dev","version":"latest"}})");
    // The first input runs nearly backwards and shouts NEXTSTART, yet the output returns to the
    // record's own order and spelling. The texts "9" and "3" become numbers, and zz is gone from
    // both the strict and the lenient text. Empty strings are values and stay, while nulls are
    // dropped.
    const SpecCase cases[] = {
        {"every member, out of order and in any case",
         R"({"NEXTSTART":{"version":"2.0.0","environment":"prod"},"id":"x1","integration":"orders","buildSeconds":"3","error":"e","version":"2.0.0","revision":"9","outcome":"updated","environment":"prod","project":"shop","name":"n","kind":"variable","zz":1})",
         R"({"kind":"variable","name":"n","project":"shop","environment":"prod","outcome":"updated","revision":9,"version":"2.0.0","error":"e","buildSeconds":3,"integration":"orders","id":"x1","nextStart":{"environment":"prod","version":"2.0.0"}})",
         R"({"kind":"variable","name":"n","project":"shop","environment":"prod","outcome":"updated","revision":9,"version":"2.0.0","error":"e","buildSeconds":3,"integration":"orders","id":"x1","nextStart":{"environment":"prod","version":"2.0.0"}})"},
        {"a row without kind, name or outcome is still a row", R"({"error":"bad"})", R"({"error":"bad"})"},
        {"empty kind and name stay", R"({"kind":"","name":"","outcome":"refused"})",
         R"({"kind":"","name":"","outcome":"refused"})"},
        {"nulls are none", R"({"revision":null,"buildSeconds":null,"nextStart":null})", "{}"},
        {"a revision that is no number", R"({"revision":"seven"})", nullptr},
    };
    CheckSpecCases<ApplyResult>(cases);
}

TEST(ApplyResult, ErrorCodeIsTheTextBeforeTheFirstSeparator) {
    struct Case {
        std::optional<std::string> error;
        std::optional<std::string_view> code;
    };
    // The separator is a colon followed by a space, so a:b has no code, and only the first one
    // counts: "a: b: c" gives a. Nothing need follow it, as "x: " still gives x, but an empty text
    // before it gives no code, not an empty one.
    const Case cases[] = {
        {"environment_mismatch: x", "environment_mismatch"},
        {"a: b: c", "a"},
        {"x: ", "x"},
        {": x", std::nullopt},
        {"version_exists", std::nullopt},
        {"a:b", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.value_or("(none)"));
        const ApplyResult row{.error = c.error};
        EXPECT_EQ(row.ErrorCode(), c.code);
    }
}

TEST(ApplyResult, RowsOfTellsAnEmptyArrayFromAReplyThatIsNone) {
    struct Case {
        const char* name;
        const char* body;
        // No value means the reply was not an array at all, while 0 means an array without rows.
        std::optional<std::size_t> rows;
    };
    // Null elements are skipped, so null, a row, null counts 1, but an empty object is still a row
    // and brings its array to 2. Valid JSON that is not an array gives no value and does not
    // throw.
    const Case cases[] = {
        {"an empty array", "[]", 0},
        {"two rows", R"([{"kind":"project","name":"p","outcome":"created"},{}])", 2},
        {"a null row reports nothing", R"([null,{"kind":"project"},null])", 1},
        {"an object", "{}", std::nullopt},
        {"null", "null", std::nullopt},
        {"text", R"("rows")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = ApplyResult::RowsOf(c.body);
        // Both sides must agree before the sizes are compared. Otherwise the next check could
        // dereference an expected count that is empty.
        ASSERT_EQ(rows.has_value(), c.rows.has_value());
        if (rows) {
            EXPECT_EQ(rows->size(), *c.rows);
        }
    }
    EXPECT_EQ(ApplyResult::RowsOf(R"([{"Kind":"project"}])")->front().kind, "project");
    // These throw, unlike an object or null above: an element that is no object, a row with a bad
    // revision, JSON that is cut short, and no text at all. A caller therefore has to handle an
    // exception as well as an empty result.
    for (const char* unreadable : {"[1]", R"([{"revision":"x"}])", "[", ""}) {
        SCOPED_TRACE(unreadable);
        EXPECT_THROW(ApplyResult::RowsOf(unreadable), json::JsonError);
    }
}

TEST(DeploymentEdit, WritesExactlyWhatItSets) {
    struct Case {
        const char* name;
        DeploymentEdit edit;
        const char* json;
    };
    // Presence decides what is written, not the value. An empty override map is sent as {} while
    // an unset one is left out. The last row sets restartNonce to 0, singleton to false and the
    // certificates to an empty list, and all three must still appear. That row is positional, so
    // its values follow the declaration order, and the overrides keep b before a.
    const Case cases[] = {
        {"a restart", {.restartNonce = 5}, R"({"restartNonce":5})"},
        {"nothing", {}, "{}"},
        {"overrides cleared",
         {.variableOverrides = json::OrderedMap<std::optional<std::string>>{}},
         R"({"variableOverrides":{}})"},
        {"a deploy",
         {.version = "latest", .state = DesiredState::started},
         R"({"version":"latest","state":"started"})"},
        {"every member",
         {"1.0.0", DesiredState::stopped, json::OrderedMap<std::optional<std::string>>{{"b", "2"}, {"a", ""}},
          0, JvmSettings{.options = std::vector<std::optional<std::string>>{"-Xmx1g"}},
          std::vector<std::optional<std::string>>{}, false, WhenHubUnreachable::keepLeading,
          DeliverySettings{.retries = 3}},
         R"({"version":"1.0.0","state":"stopped","variableOverrides":{"b":"2","a":""},"restartNonce":0,"jvm":{"options":["-Xmx1g"]},"trustedCertificates":[],"singleton":false,"whenHubUnreachable":"keepLeading","delivery":{"retries":3}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Strictly(c.edit), c.json);
        // Reading the same text back strictly must give an equal edit, so an emptied member cannot
        // come back as an unset one, nor the other way round.
        EXPECT_EQ(DuvranJson::Read<DeploymentEdit>(c.json, DuvranJson::Strict), c.edit);
    }
}

TEST(ConfigurationPrune, TheRequestWritesEveryMemberItWasGiven) {
    // Every member here is empty, and all of them are still written. The same holds for the false
    // flag in the integration below.
    EXPECT_EQ(Strictly(PrunedPath{".", "", std::vector<std::int32_t>{},
                                  std::vector<std::optional<PrunedIntegration>>{}}),
              R"({"path":".","documents":"","refused":[],"integrations":[]})");
    EXPECT_EQ(Strictly(PrunedIntegration{"p", "n", false}), R"({"project":"p","name":"n","written":false})");
    // Elements turns plain vectors into the lists of optional elements that these records hold.
    // The text carries two YAML documents split by a --- line, and its line breaks must come out
    // as escapes within one JSON string.
    const ConfigurationPrune prune{
        "repo", Elements(std::vector<PrunedPath>{
                    {"config", "kind: project\nname: p\n---\nkind: variable\n", std::vector<std::int32_t>{1},
                     Elements(std::vector<PrunedIntegration>{{"p", "orders", true}})}})};
    EXPECT_EQ(
        Strictly(prune),
        R"({"name":"repo","paths":[{"path":"config","documents":"kind: project\nname: p\n---\nkind: variable\n","refused":[1],"integrations":[{"project":"p","name":"orders","written":true}]}]})");
    // The request must also read under strict rules, so the writer may not emit a member that the
    // reader does not know.
    EXPECT_EQ(DuvranJson::Read<ConfigurationPrune>(Strictly(prune), DuvranJson::Strict), prune);
}

TEST(ConfigurationPruned, ReadsRowsAndNotes) {
    const auto empty = Leniently<ConfigurationPruned>("{}");
    EXPECT_FALSE(empty.rows);
    EXPECT_FALSE(empty.notAppliedBefore);
    // Asking for an optional makes a null reply read as none, distinct from {}, which gives a
    // record whose lists are unset.
    EXPECT_EQ(Leniently<std::optional<ConfigurationPruned>>("null"), std::nullopt);
    // Rows are read as objects of their own, so the number 1 in the list fails the whole reply.
    // Lists that were sent empty are written back empty.
    const SpecCase cases[] = {
        {"rows and a note",
         R"({"rows":[{"kind":"variable","name":"v","outcome":"deleted"}],"NotAppliedBefore":["config"],"zz":1})",
         R"({"rows":[{"kind":"variable","name":"v","outcome":"deleted"}],"notAppliedBefore":["config"]})"},
        {"empty lists stay", R"({"rows":[],"notAppliedBefore":[]})", R"({"rows":[],"notAppliedBefore":[]})"},
        {"a row that is no object", R"({"rows":[1]})", nullptr},
    };
    CheckSpecCases<ConfigurationPruned>(cases);
}

TEST(SourceListing, ReadManifestIsWrittenOnlyWhenSet) {
    // The flag is set to false, which still counts as set and is written. The file's last member
    // is none and leaves no trace.
    SourceListing listing{Elements(std::vector<FileRef>{{"a.yaml", "sha256:ab", 3, std::nullopt}}), false};
    EXPECT_EQ(Strictly(listing),
              R"({"files":[{"path":"a.yaml","sha256":"sha256:ab","size":3}],"readManifest":false})");
    // What the source upload sends: the files, and the route texts only when there are any.
    listing.readManifest.reset();
    EXPECT_EQ(Strictly(listing), R"({"files":[{"path":"a.yaml","sha256":"sha256:ab","size":3}]})");
    listing.texts = Elements(std::vector<RouteFileText>{{"a.yaml", "- from: \"timer:x\"\n"}});
    EXPECT_EQ(
        Strictly(listing),
        R"({"files":[{"path":"a.yaml","sha256":"sha256:ab","size":3}],"texts":[{"path":"a.yaml","text":"- from: \u0022timer:x\u0022\n"}]})");
}

TEST(SourceUpload, RepliesReadWithTheirDefaults) {
    const auto dryRun = Leniently<SourceDryRun>("{}");
    EXPECT_FALSE(dryRun.files);
    EXPECT_FALSE(dryRun.warnings);
    const auto blob = Leniently<BlobState>("{}");
    // The offset is a plain number that starts at 0, while the total is optional and stays unset
    // until a reply gives it.
    EXPECT_EQ(blob.offset, 0);
    EXPECT_FALSE(blob.total);
    // A plain number or flag is written even when the reply left it out, so an empty object comes
    // back with its default filled in.
    EXPECT_EQ(Strictly(Leniently<BlobCommitted>("{}")), R"({"size":0})");
    EXPECT_EQ(Strictly(Leniently<IntegrationEditing>("{}")), R"({"editableInBrowser":false})");
    // Lists and the error appear only when they were sent: the first row has no error, and the
    // refusal has no files but keeps its empty list of warnings.
    const SpecCase dryRuns[] = {
        {"a version it would create",
         R"({"outcome":"would-create","version":"1.0.1","files":[{"path":"a.yaml","change":"added"},{"path":"b.xml","change":"unchanged"}],"warnings":["w"],"zz":1})",
         R"({"outcome":"would-create","version":"1.0.1","files":[{"path":"a.yaml","change":"added"},{"path":"b.xml","change":"unchanged"}],"warnings":["w"]})"},
        {"a refusal",
         R"({"Outcome":"would-refuse","version":"1.0.0","error":"version_exists","warnings":[]})",
         R"({"outcome":"would-refuse","version":"1.0.0","error":"version_exists","warnings":[]})"},
        {"a warning that is no text", R"({"warnings":[1]})", nullptr},
    };
    CheckSpecCases<SourceDryRun>(dryRuns);
    // Null is fine for the optional total, which becomes none, but not for the offset. The default
    // of 0 covers only a missing offset.
    const SpecCase blobs[] = {
        {"offset from its text", R"({"offset":"1048576","total":4194304})",
         R"({"offset":1048576,"total":4194304})"},
        {"null total", R"({"total":null})", R"({"offset":0})"},
        {"null offset", R"({"offset":null})", nullptr},
    };
    CheckSpecCases<BlobState>(blobs);
}

// Every real route file survives as the text of a dry run's manifest, byte for byte.
TEST(RouteFileText, RealRouteFilesRoundTrip) {
    // Counts the files checked, so that a run that found none is reported as skipped and does not
    // pass without testing anything.
    std::size_t read = 0;
    for (const char* extension : {".yaml", ".xml", ".java"}) {
        for (const auto& path : testing::CorpusFiles("camel-routes", extension)) {
            SCOPED_TRACE(path.string());
            // Only the file name goes in as the path, so the result does not depend on where the
            // corpus lies. The text is the file's whole content, with whatever quotes, line breaks
            // and other characters it holds.
            const RouteFileText file{path.filename().string(), testing::ReadFile(path)};
            const std::string written = Strictly(std::vector<std::optional<RouteFileText>>{file});
            const auto back =
                DuvranJson::Read<std::vector<std::optional<RouteFileText>>>(written, DuvranJson::Lenient);
            // The size is asserted first because the next line indexes the list. That line
            // compares an optional with a file, so an element read as null fails too.
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0], file);
            ++read;
        }
    }
    // Reached after all three extensions have been tried. A single file of any kind is enough to
    // avoid the skip.
    if (read == 0) GTEST_SKIP() << "no corpus at " << testing::CorpusDir();
}

TEST(IntegrationTemplate, EmptyFilesStayApartFromNone) {
    // A template without files and one with an empty list are different values, and each must come
    // back as it was sent. In the last row PATH is matched in any case and written as path.
    const SpecCase cases[] = {
        {"no files", R"({"type":"route"})", R"({"type":"route"})"},
        {"empty files", R"({"type":"route","files":[]})", R"({"type":"route","files":[]})"},
        {"a file", R"({"files":[{"PATH":"routes/a.yaml","text":"- from: x\n","zz":1}]})",
         R"({"files":[{"path":"routes/a.yaml","text":"- from: x\n"}]})"},
    };
    CheckSpecCases<IntegrationTemplate>(cases);
    // The same distinction for a template built in code: an empty list counts as set and is
    // written.
    EXPECT_EQ(Strictly(IntegrationTemplate{"route", std::vector<std::optional<IntegrationTemplateFile>>{}}),
              R"({"type":"route","files":[]})");
    EXPECT_EQ(Strictly(IntegrationEditing{true}), R"({"editableInBrowser":true})");
}

TEST(IntegrationDeletePlan, ReadsCountsListsAndKeptHistory) {
    const auto plan = Leniently<IntegrationDeletePlan>(
        R"({"deletes":{"values":[],"valuesElsewhere":2},"keeps":[{"environment":"dev","runRecords":"3"}]})");
    // Each assertion guards the dereference that follows: first the deletes object, then its list
    // of values.
    ASSERT_TRUE(plan.deletes);
    ASSERT_TRUE(plan.deletes->values);
    EXPECT_TRUE(plan.deletes->values->empty());
    EXPECT_EQ(plan.deletes->valuesElsewhere, 2);
    // Counts that were not sent read as 0, while objects and lists that were not sent stay unset.
    // A missing list can thus be told from the empty values list above.
    EXPECT_EQ(plan.keepsElsewhere, 0);
    EXPECT_EQ(plan.namedByElsewhere, 0);
    EXPECT_FALSE(plan.integration);
    EXPECT_FALSE(plan.namedBy);
    ASSERT_TRUE(plan.keeps);
    ASSERT_EQ(plan.keeps->size(), 1u);
    // The text "3" reads as the count 3, the absent deadLetters becomes 0, and the absent
    // channelEvents stays none.
    EXPECT_EQ((*plan.keeps)[0], (KeptHistory{"dev", 3, 0, std::nullopt}));
    EXPECT_EQ(Leniently<PlannedValue>(R"({"kind":"secret","name":"k","environment":null})").environment,
              std::nullopt);
    // The two outer counts are written even for an empty plan, while deletes, keeps and namedBy
    // appear only when sent. These counts are more forgiving than the blob offset, which refuses
    // null, but a word such as many is still an error.
    const SpecCase cases[] = {
        {"a whole plan",
         R"({"integration":{"uid":"u1","project":"shop","name":"orders","type":"route"},"deletes":{"versions":4,"values":[{"kind":"variable","name":"url","environment":"dev"},{"kind":"secret","name":"key"}],"valuesElsewhere":0},"keeps":[],"keepsElsewhere":1,"namedBy":[{"project":"shop","deployment":"orders","environment":"prod"}],"namedByElsewhere":"3","zz":1})",
         R"({"integration":{"uid":"u1","project":"shop","name":"orders","type":"route"},"deletes":{"versions":4,"values":[{"kind":"variable","name":"url","environment":"dev"},{"kind":"secret","name":"key"}],"valuesElsewhere":0},"keeps":[],"keepsElsewhere":1,"namedBy":[{"project":"shop","deployment":"orders","environment":"prod"}],"namedByElsewhere":3})"},
        {"nothing", "{}", R"({"keepsElsewhere":0,"namedByElsewhere":0})"},
        // Counts sent null read as 0, as when they are left out.
        {"counts that are null",
         R"({"deletes":{"versions":null,"valuesElsewhere":null},"keepsElsewhere":null,"namedByElsewhere":null})",
         R"({"deletes":{"versions":0,"valuesElsewhere":0},"keepsElsewhere":0,"namedByElsewhere":0})"},
        {"a count that is no number", R"({"namedByElsewhere":"many"})", nullptr},
    };
    CheckSpecCases<IntegrationDeletePlan>(cases);
    const SpecCase environments[] = {
        {"a plan", R"({"environment":"dev","id":"p1","zz":1})", R"({"environment":"dev","id":"p1"})"},
    };
    CheckSpecCases<EnvironmentDeletePlan>(environments);
}

TEST(ResolvedConfiguration, EntriesAsReceived) {
    const auto plain =
        Leniently<ResolvedEntry>(R"({"name":"url","value":"http://x","source":"variable:dev"})");
    // The entry never mentioned secret, and absence reads as false. Only an explicit null leaves
    // the flag unset.
    EXPECT_EQ(plain.secret, false);
    EXPECT_FALSE(plain.HoldsSecret());
    // A null flag reads, as absent, and no reader takes the value for a plain one.
    const auto unsaid = Leniently<ResolvedEntry>(R"({"name":"db","value":"x","secret":null})");
    EXPECT_EQ(unsaid.secret, std::nullopt);
    // An unset flag counts as holding a secret, so callers should ask HoldsSecret and not test the
    // flag itself, which would treat unknown as plain.
    EXPECT_TRUE(unsaid.HoldsSecret());
    // Unlike secret, an absent file flag has no default and stays unset, so it can be told from
    // the false sent in the next check.
    EXPECT_EQ(plain.file, std::nullopt);
    EXPECT_EQ(Leniently<ResolvedEntry>(R"({"file":false})").file, false);
    const auto none = Leniently<ResolvedConfiguration>(R"({"entries":[]})");
    ASSERT_TRUE(none.entries);
    EXPECT_TRUE(none.entries->empty());
    // The url entry gains "secret":false on the way out, though its input had none, but gains no
    // file member. The null flag is dropped, leaving an empty entry. Member names match in any
    // case, yet values such as Url keep theirs.
    const SpecCase cases[] = {
        {"a configuration",
         R"({"environment":"dev","project":"shop","name":"orders","version":"1.0.0","entries":[{"name":"url","value":"http://x","source":"variable:dev"},{"name":"cert","secret":true,"source":"integration-secret:default","file":true}],"remoteNames":["Url"],"zz":1})",
         R"({"environment":"dev","project":"shop","name":"orders","version":"1.0.0","entries":[{"name":"url","value":"http://x","secret":false,"source":"variable:dev"},{"name":"cert","secret":true,"source":"integration-secret:default","file":true}],"remoteNames":["Url"]})"},
        {"nothing", "{}", "{}"},
        {"a null secret flag", R"({"entries":[{"secret":null}]})", R"({"entries":[{}]})"},
    };
    CheckSpecCases<ResolvedConfiguration>(cases);
}

TEST(SecretWrite, WritesNoFormatUnlessGivenAndIsRedactedWhenPrinted) {
    // Strict writing sends the value in the clear, as the request has to carry it. Hiding it is a
    // separate step, taken below.
    const SecretWrite write{"the key", Secret("s3cr3t")};
    EXPECT_EQ(Strictly(write), R"({"description":"the key","value":"s3cr3t"})");
    EXPECT_EQ(Strictly(SecretWrite{std::nullopt, Secret("AQID"), "file"}),
              R"({"value":"AQID","format":"file"})");
    json::Value raw = json::Parse(Strictly(write));
    // Redaction works in place on the parsed JSON, guided by the type named here. The value member
    // is removed altogether and not masked, so the printed form does not even show that there was
    // one.
    RedactAs<SecretWrite>(raw);
    EXPECT_EQ(json::Write(raw), R"({"description":"the key"})");
}

TEST(VersionCreate, OptionalMembersFollowInOrder) {
    EXPECT_EQ(Strictly(VersionCreate{"4.22.3"}), R"({"camelVersion":"4.22.3"})");
    EXPECT_EQ(Strictly(VersionCreate{"4.22.3", "1.2.0", "first"}),
              R"({"camelVersion":"4.22.3","version":"1.2.0","note":"first"})");
    // The members are given by position, so an explicit none is needed to skip the version and
    // reach the note. Nothing is written for it.
    EXPECT_EQ(Strictly(VersionCreate{"4.22.3", std::nullopt, "first"}),
              R"({"camelVersion":"4.22.3","note":"first"})");
}

TEST(CamelLines, LinesAndTheDefault) {
    // The text "17" becomes the number 17, and lines are written ahead of default.
    EXPECT_EQ(Strictly(Leniently<CamelLines>(
                  R"({"lines":[{"version":"4.22.3","javaMin":"17"}],"default":"4.22.3"})")),
              R"({"lines":[{"version":"4.22.3","javaMin":17}],"default":"4.22.3"})");
    // An absent javaMin reads as 0, so 0 has to be taken as not given. Null is refused, as the
    // table below shows.
    EXPECT_EQ(Leniently<CamelLine>(R"({"version":"4.8.0"})").javaMin, 0);
    EXPECT_FALSE(Leniently<CamelLines>(R"({"default":"4.22.3"})").lines);
    // The input gives both the outer and the inner members out of order, and both levels are put
    // back in the record's order.
    const SpecCase cases[] = {
        {"every member",
         R"({"DEFAULT":"4.8.0","lines":[{"launcherSha256":"ab12","kameletsVersion":"4.8.1","version":"4.8.0","javaMin":21,"zz":1}]})",
         R"({"lines":[{"version":"4.8.0","kameletsVersion":"4.8.1","launcherSha256":"ab12","javaMin":21}],"default":"4.8.0"})"},
        {"a null java version", R"({"lines":[{"javaMin":null}]})", nullptr},
    };
    CheckSpecCases<CamelLines>(cases);
}

TEST(VersionInfo, ReadLenientlyKeepsNothingItDoesNotKnow) {
    // The strict and lenient texts are the same because the unknown features member is dropped on
    // reading and not kept for printing. hubNetworkLeaf was not sent and is filled in as false,
    // and the line break in the refusal stays an escape.
    const SpecCase cases[] = {
        {"an unknown member",
         R"({"productVersion":"1.4.2-rc.1","wireVersion":"3","publicLeaf":true,"publicLeafRefusal":"No public address:\nduvran settings set","features":["x"]})",
         R"({"productVersion":"1.4.2-rc.1","wireVersion":3,"hubNetworkLeaf":false,"publicLeaf":true,"publicLeafRefusal":"No public address:\nduvran settings set"})",
         R"({"productVersion":"1.4.2-rc.1","wireVersion":3,"hubNetworkLeaf":false,"publicLeaf":true,"publicLeafRefusal":"No public address:\nduvran settings set"})"},
        {"nothing", "{}", R"({"wireVersion":0,"hubNetworkLeaf":false,"publicLeaf":false})"},
    };
    CheckSpecCases<VersionInfo>(cases);
}

TEST(KameletUse, TheDocumentIsAStoredKamelet) {
    const auto use = Leniently<KameletUse>(
        R"({"name":"my-source","source":"project","document":{"v":1,"kind":"kamelet","spec":{"yaml":"apiVersion: v1\n"}},"usedBy":[{"integration":"orders"}]})");
    // The document and its spec are both optional, and the checks below reach through them, so the
    // test stops here if either is missing.
    ASSERT_TRUE(use.document && use.document->spec);
    EXPECT_EQ(use.document->kind, "kamelet");
    EXPECT_EQ(use.document->spec->yaml, "apiVersion: v1\n");
    EXPECT_FALSE(use.shadowsCatalog);
    ASSERT_TRUE(use.usedBy);
    // The list holds optional elements, hence the arrow after the index. An integration that names
    // no versions leaves them unset and not empty.
    EXPECT_FALSE((*use.usedBy)[0]->versions);
    EXPECT_FALSE(Leniently<KameletUse>(R"({"name":"k"})").usedBy);
    // The document has to be an object, so even an empty array is refused. The first row has none,
    // and none is written.
    const SpecCase cases[] = {
        {"a platform kamelet that shadows the catalog's",
         R"({"name":"log-sink","source":"embedded","shadowsCatalog":true,"usedBy":[{"integration":"orders","versions":["1.0.0","1.1.0"]}],"zz":1})",
         R"({"name":"log-sink","source":"embedded","shadowsCatalog":true,"usedBy":[{"integration":"orders","versions":["1.0.0","1.1.0"]}]})"},
        {"a document that is no object", R"({"document":[]})", nullptr},
    };
    CheckSpecCases<KameletUse>(cases);
    // A local kamelet carries its YAML directly as text, where KameletUse nests it under the
    // document's spec. The final line break must survive.
    const SpecCase locals[] = {
        {"a kamelet as written", R"({"name":"a.b","source":"project","yaml":"kind: Kamelet\n","zz":1})",
         R"({"name":"a.b","source":"project","yaml":"kind: Kamelet\n"})"},
    };
    CheckSpecCases<LocalKamelet>(locals);
}

}  // namespace
}  // namespace duvran::contracts
