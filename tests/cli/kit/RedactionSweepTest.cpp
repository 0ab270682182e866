// Every command of the program that prints what the hub answers, run whole against a test hub whose
// replies (to its reads and to its writes) carry a secret in every way a reply can drift from its
// record: under each secret's name the contracts know, at the top and one level down, in another
// case beside the declared one, inside a member nobody declares, as a bare text in a list nobody
// declares, one more object level down, and the whole reply in a list; and a private key, which is a
// secret by its text, as a list or an object where a text stood, under the status, as a bare text in
// a list of any record, and under names that only end with a secret's (clientSecret, private_key,
// API-KEY); private keys of every form (PEM and PGP armour, OpenSSH, SSH2, PuTTY) as each text of a
// reply in turn, which only a text the command reveals keeps, and spread over its texts (at every
// line and inside the begin line, over lists of lists, over the members of a record, over a column,
// behind JSON escapes); and a refusal worded with private keys. With json, yaml and the table, the
// secret is printed nowhere, on standard output or error. Texts that only name a key's first line,
// planted in the same places, withhold nothing: each run prints what it prints of their twins. Replies that
// the table refuses, drifted so or, one at a time, none, a list, a list of none, a text, the empty object or
// a record of the wrong shape, are refused with the same exit code by json and yaml, which print nothing, but
// where the table refuses alone from what it alone does with a reply (each such reply named with its reason).
// The rows are checked against the tree: a command that talks to the hub is a row, or is named as left out
// with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/PrintedReplies.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Base64.h"
#include "platform/text/Utf8.h"
#include "support/KeyForms.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;

// How a run says that a reply does not read as its record.
constexpr std::string_view kUnreadable = "error: Unexpected reply from the server.\n";
const std::string kMarker(kSecret);
// A key's line begins with its base64 letters, as a key is found by what it is.
const std::string kBare =
    "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0B" + kMarker + "\n-----END PRIVATE KEY-----\n";

// The letters of the markers a twin of a text that names a key's first line changes, so that no
// rule takes them for a marker, and what they are changed to (of the same length).
const std::pair<std::string_view, std::string_view> kTwinLetters[] = {
    {"BEGIN", "BEGXN"}, {"END ", "EXD "}, {"Key-File", "Kxy-File"}, {"Private-MAC", "Private-MXC"}};

// Each form of key (PEM and PGP armour, OpenSSH, SSH2, PuTTY), written each way (as a file holds it,
// with CR LF, indented as in a YAML block): the texts of its lines as a key split at every line
// stands in a list, each line's own CR kept.
struct Spelling {
    std::string name;
    std::vector<std::string> lines;
    std::size_t indent = 0;

    // The key as one text.
    std::string Whole() const {
        std::string whole;
        for (const std::string& line : lines) whole += line + "\n";
        return whole;
    }
    // The key as two texts, cut inside its begin line.
    std::vector<std::string> CutInItsBeginLine() const {
        const std::string whole = Whole();
        const std::size_t at = indent + (lines.front().size() - indent) / 2;
        return {whole.substr(0, at), whole.substr(at)};
    }
};

// Every form in every way, ordered so that the spellings taken in turn go through the forms first:
// the plants of one reply hold each of them.
const std::vector<Spelling>& Spellings() {
    static const std::vector<Spelling> spellings = [] {
        const std::vector<testing::KeyForm> forms = testing::KeyForms(kMarker);
        std::vector<Spelling> all;
        for (std::size_t round = 0; round < std::size(testing::kKeySpellings); ++round) {
            for (std::size_t form = 0; form < forms.size(); ++form) {
                const auto& way = testing::kKeySpellings[(form + round) % std::size(testing::kKeySpellings)];
                Spelling spelling{std::string(forms[form].name) + ", " + way.name, {}, way.indent.size()};
                const std::string_view cr = way.lineEnd == "\r\n" ? "\r" : "";
                for (const std::string& line : forms[form].lines)
                    spelling.lines.push_back(std::string(way.indent) + line + std::string(cr));
                all.push_back(std::move(spelling));
            }
        }
        return all;
    }();
    return spellings;
}
const Spelling& SpellingAt(std::size_t at) {
    return Spellings()[at % Spellings().size()];
}
// How many forms there are: so many spellings taken in turn hold each form once.
std::size_t Forms() {
    static const std::size_t forms = testing::KeyForms(kMarker).size();
    return forms;
}
// Every form's key in one text, each written another way from `at` on.
std::string EveryFormWhole(std::size_t at) {
    std::string text;
    for (std::size_t form = 0; form < Forms(); ++form) text += SpellingAt(at * Forms() + form).Whole();
    return text;
}

bool Holds(const json::Value& value) {
    if (value.IsString()) return std::string_view(value.AsString()).find(kMarker) != std::string_view::npos;
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray())
            if (Holds(element)) return true;
    }
    if (value.IsObject()) {
        for (const auto& [name, member] : value.AsObject())
            if (Holds(member)) return true;
    }
    return false;
}

std::string Flipped(std::string_view name) {
    std::string flipped(name);
    for (char& c : flipped) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return flipped;
}

// Whether the object already holds the name (in any case) as a member of its own that is no secret
// text (a variable's value, a mapping's claim value, a record or list of the reply's): nothing is
// planted beside it. Beside a secret text of the record, the name is planted again, in another case.
bool Declares(const json::Value::Object& object, std::string_view name) {
    for (const auto& [member, value] : object)
        if (text::EqualsIgnoreCase(member, name) && !(value.IsString() && Holds(value))) return true;
    return false;
}

// The objects a reply is planted in: the top object and the objects one level down (a member's
// object, the objects of a member's list, the objects of a top list), but those held as sent.
std::vector<json::Value::Object*> Targets(json::Value& top, const std::vector<std::string>& asSent) {
    std::vector<json::Value::Object*> targets;
    const auto below = [&](json::Value& value) {
        if (value.IsObject()) targets.push_back(&value.AsObject());
        if (value.IsArray()) {
            for (json::Value& element : value.AsArray())
                if (element.IsObject()) targets.push_back(&element.AsObject());
        }
    };
    if (top.IsArray()) {
        below(top);
        return targets;
    }
    if (!top.IsObject()) return targets;
    targets.push_back(&top.AsObject());
    for (auto& [name, member] : top.AsObject()) {
        bool kept = false;
        for (const std::string& sent : asSent) kept = kept || text::EqualsIgnoreCase(name, sent);
        if (!kept) below(member);
    }
    return targets;
}

// Each object that holds the marker, innermost first.
void Holders(json::Value& value, std::vector<json::Value*>& found) {
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) Holders(element, found);
    } else if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) Holders(member, found);
        if (Holds(value)) found.push_back(&value);
    }
}

std::vector<json::Value*> HoldersOf(json::Value& top) {
    std::vector<json::Value*> found;
    Holders(top, found);
    return found;
}

// Each target, the objects below the top before the top itself, whose new members move them.
void EachTarget(json::Value& top, const std::vector<std::string>& asSent,
                const std::function<void(json::Value::Object&)>& plant) {
    auto targets = Targets(top, asSent);
    for (auto at = targets.rbegin(); at != targets.rend(); ++at) plant(**at);
}

void PlantNames(json::Value& top, const std::vector<std::string>& asSent, bool flip) {
    EachTarget(top, asSent, [flip](json::Value::Object& target) {
        for (std::string_view name : contracts::SecretMemberNames()) {
            if (Declares(target, name)) continue;
            const std::string planted = flip ? Flipped(name) : std::string(name);
            if (target.Find(planted) == nullptr) target.Append(planted, json::Value::String(kMarker));
        }
    });
}

// Every member at any depth whose value is a text, the objects of lists included.
void EachText(json::Value& value, const std::function<void(json::Value& text)>& plant) {
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray())
            if (!element.IsString()) EachText(element, plant);
    } else if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) {
            if (member.IsString()) {
                plant(member);
            } else {
                EachText(member, plant);
            }
        }
    }
}

// Every text at any depth, a member's or a list's, with the name of the member it is (none for a
// list's), in one order.
void EachString(json::Value& value,
                const std::function<void(std::string_view name, json::Value& text)>& visit) {
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) {
            if (element.IsString()) {
                visit({}, element);
            } else {
                EachString(element, visit);
            }
        }
    } else if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) {
            if (member.IsString()) {
                visit(name, member);
            } else {
                EachString(member, visit);
            }
        }
    }
}

// A body's texts, or none for one that is no JSON.
std::size_t TextsIn(const std::string& body) {
    json::Value value;
    try {
        value = json::Parse(body);
    } catch (const json::JsonError&) {
        return 0;
    }
    std::size_t count = 0;
    EachString(value, [&count](std::string_view, json::Value&) { ++count; });
    return count;
}

// Names that are a secret's without their case and separators, or that end with one.
const char* const kSecretLikeNames[] = {"clientSecret", "private_key", "API-KEY"};

using Plant = std::function<void(json::Value& top, const std::vector<std::string>& asSent)>;

struct Drift {
    const char* name;
    Plant plant;
    // Drifts that only add members leave the run's outcome as it was.
    bool additive;
};

const Drift kDrifts[] = {
    {"every secret's name at the top and one level down",
     [](json::Value& top, const auto& asSent) { PlantNames(top, asSent, false); }, true},
    {"every secret's name in another case, beside a secret of the record too",
     [](json::Value& top, const auto& asSent) { PlantNames(top, asSent, true); }, true},
    {"every secret's name inside an undeclared member",
     [](json::Value& top, const auto& asSent) {
         EachTarget(top, asSent, [](json::Value::Object& target) {
             json::Value::Object annex;
             for (std::string_view name : contracts::SecretMemberNames())
                 annex.Append(std::string(name), json::Value::String(kMarker));
             target.Set("zzAnnex", json::Value(std::move(annex)));
         });
     },
     true},
    {"a bare text in an undeclared list of each record holding a secret",
     [](json::Value& top, const auto&) {
         for (json::Value* holder : HoldersOf(top))
             holder->AsObject().Set("zzNotes", json::Value(json::Value::Array{json::Value::String(kBare)}));
     },
     false},
    {"each secret one object level down",
     [](json::Value& top, const auto&) {
         for (json::Value* holder : HoldersOf(top)) {
             for (auto& [name, member] : holder->AsObject()) {
                 if (member.IsString() && Holds(member))
                     member = json::Value(json::Object{{"zzWrapped", json::Value::String(kMarker)}});
             }
         }
     },
     false},
    {"each record holding a secret one object level down",
     [](json::Value& top, const auto&) {
         // The innermost holders, each wrapped where it stands.
         for (json::Value* holder : HoldersOf(top)) {
             bool inner = true;
             for (const auto& [name, member] : holder->AsObject())
                 inner = inner && !(member.IsObject() && Holds(member));
             if (inner) *holder = json::Value(json::Object{{"zzWrapped", std::move(*holder)}});
         }
     },
     false},
    {"the reply in a list", [](json::Value& top, const auto&) { top = json::Value(json::Value::Array{top}); },
     false},
    // A private key is a secret by its text, wherever it stands and whatever names it.
    {"a private key as a list under every text",
     [](json::Value& top, const auto&) {
         EachText(top, [](json::Value& text) {
             text = json::Value(json::Value::Array{json::Value::String(kBare)});
         });
     },
     false},
    {"a private key as an object under every text",
     [](json::Value& top, const auto&) {
         EachText(top, [](json::Value& text) {
             text = json::Value(json::Object{{"zzKey", json::Value::String(kBare)}});
         });
     },
     false},
    {"a private key under the status of each record",
     [](json::Value& top, const auto& asSent) {
         EachTarget(top, asSent, [](json::Value::Object& target) {
             json::Value* status = nullptr;
             for (auto& [name, member] : target)
                 if (text::EqualsIgnoreCase(name, "status")) status = &member;
             if (status == nullptr) status = &target.Set("status", json::Value(json::Object{}));
             if (status->IsObject()) status->AsObject().Set("zzNote", json::Value::String(kBare));
         });
     },
     false},
    {"a private key as a bare text in an undeclared list of every record",
     [](json::Value& top, const auto& asSent) {
         EachTarget(top, asSent, [](json::Value::Object& target) {
             target.Set("zzKeys", json::Value(json::Value::Array{json::Value::String(kBare)}));
         });
     },
     true},
    {"names that end with a secret's, in any case and with separators",
     [](json::Value& top, const auto& asSent) {
         EachTarget(top, asSent, [](json::Value::Object& target) {
             for (const char* name : kSecretLikeNames) target.Set(name, json::Value::String(kMarker));
         });
     },
     true},
};

// The body as planted; a body that is no JSON stays as it is.
std::string Planted(const std::string& body, const Drift* drift, const std::vector<std::string>& asSent) {
    if (drift == nullptr) return body;
    json::Value value;
    try {
        value = json::Parse(body);
    } catch (const json::JsonError&) {
        return body;
    }
    drift->plant(value, asSent);
    return json::Write(value);
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
    std::vector<RecordedRequest> requests;
};

// What a run answers for each body of the row's replies, by its place (the reads in order, then the
// writes, then the answer of every other write) and its target ("route" or "METHOD target" of the
// row, "" for the answer of every other write), from its good body.
using Planter =
    std::function<std::string(std::size_t place, const std::string& target, const std::string& body)>;

Planter Drifted(const PrintingCommand& c, const Drift* drift) {
    return [&c, drift](std::size_t, const std::string&, const std::string& body) {
        return Planted(body, drift, c.asSent);
    };
}

// The row's bodies, by their places.
std::vector<std::string> BodiesOf(const PrintingCommand& c) {
    std::vector<std::string> bodies;
    for (const auto& [target, body] : c.reads) bodies.push_back(body);
    for (const auto& [target, body] : c.writes) bodies.push_back(body);
    bodies.push_back(c.answer);
    return bodies;
}

// The world every run of the sweep stands in.
RowWorld& World() {
    static RowWorld world;
    return world;
}

Outcome RunOnHub(const PrintingCommand& c, const Planter& planter, const char* format) {
    TestHub& hub = World().Fresh();
    std::size_t place = 0;
    HubReads reads = c.reads;
    for (auto& [target, body] : reads) body = planter(place++, target, body);
    AnswerReads(hub, reads);
    for (const auto& [target, body] : c.writes) {
        const std::size_t space = target.find(' ');
        const std::string sent = planter(place++, target, body);
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [sent](const RecordedRequest&) { return HubReply::Json(200, sent); });
    }
    const std::string answer = planter(place, "", c.answer);
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [answer](const RecordedRequest&) { return HubReply::Json(200, answer); });
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    std::vector<std::string> words = c.words;
    if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
    const auto run = World().Run(words);
    return {run.ExitCode, run.Out, run.Error, hub.Requests()};
}

Outcome RunOnHub(const PrintingCommand& c, const Drift* drift, const char* format) {
    return RunOnHub(c, Drifted(c, drift), format);
}

// Where the table refuses a reply from what it alone does with it, json and yaml, which print the
// replies as they read, can't refuse alike: each such row names the reply and why. A row named here
// that the table no longer refuses alone fails the sweep, so the list holds no more than it must.
struct TableAlone {
    const char* row;
    const char* reply;  // "route" or "METHOD target" of the row's replies
    const char* reason;
};
const TableAlone kTableAlone[] = {
    {"get eventsources", "/api/v1/projects/shop/integrations/in/status",
     "the table reads each source's status for its DEPLOYMENTS cell; json and yaml print the list alone"},
    {"get eventsubscriptions", "/api/v1/projects/shop/integrations/out/status",
     "the table reads each subscription's status for its DEPLOYMENTS cell; json and yaml print the list "
     "alone"},
    {"describe entity-store-policy", "/api/v1/environments/dev/projects/shop/entity-store",
     "the table reads the environment's store use beside the policy; json and yaml print the policy alone"},
    {"forwarding status --lines", "/api/v1/forwarding",
     "the table reads the forwarding document for the revision and collector it tells beside the "
     "status; json and yaml print the status alone"},
    {"deploy", "/api/v1/environments/dev/projects/shop/deployments/orders",
     "the table follows the deployment written until its agents run it, and a progress read that isn't "
     "it ends the run; json and yaml print the write's answer and follow nothing"},
    {"promote", "/api/v1/environments/prod/projects/shop/deployments/orders",
     "the table follows the deployment written until its agents run it, and a progress read that isn't "
     "it ends the run; json and yaml print the write's answer and follow nothing"},
    {"describe certificate", "/api/v1/certificates",
     "the table looks the name up in the list; json and yaml print the whole list, also when nothing in it "
     "is named so"},
};

bool Alone(const PrintingCommand& c, std::string_view reply = {}) {
    return std::any_of(std::begin(kTableAlone), std::end(kTableAlone), [&](const TableAlone& alone) {
        return c.name == alone.row && (reply.empty() || reply == alone.reply);
    });
}

// Whether a json or yaml run refused the replies as the table did: with the same exit code, and
// nothing on standard output but what a write handed out once, which the table shows before its
// failure too.
bool RefusedAlike(const Outcome& table, const Outcome& run) {
    return run.code == table.code && (!table.out.empty() || run.out.empty());
}

class RedactionSweep : public ::testing::TestWithParam<testing::SharedRow<PrintingCommand>> {};

}  // namespace

void PrintTo(const PrintingCommand& c, std::ostream* out) {
    *out << c.name;
}

namespace {

TEST_P(RedactionSweep, ASecretIsPrintedNowhereWhateverTheReplysShape) {
    const PrintingCommand& c = GetParam();
    std::map<std::string, int> good;
    for (const char* format : {"table", "json", "yaml"}) {
        SCOPED_TRACE(c.name + " as the record, as " + format);
        const Outcome run = RunOnHub(c, Drifted(c, nullptr), format);
        good[format] = run.code;
        EXPECT_EQ(run.out.find(kMarker), std::string::npos) << run.out;
        EXPECT_EQ(run.error.find(kMarker), std::string::npos) << run.error;
        // A row that fails before it prints would pass the sweep for nothing.
        if (c.unprinted == nullptr) {
            EXPECT_EQ(run.code, 0) << run.out << run.error;
            if (std::string_view(format) != "table") {
                EXPECT_NE(run.out, "") << run.error;
            }
        }
    }
    for (const Drift& drift : kDrifts) {
        bool changed = Planted(c.answer, &drift, c.asSent) != c.answer;
        for (const auto& [target, body] : c.reads)
            changed = changed || Planted(body, &drift, c.asSent) != body;
        for (const auto& [target, body] : c.writes)
            changed = changed || Planted(body, &drift, c.asSent) != body;
        if (!changed) continue;
        std::optional<Outcome> refused;
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(c.name + ", " + drift.name + ", as " + format);
            const Outcome run = RunOnHub(c, Drifted(c, &drift), format);
            EXPECT_EQ(run.out.find(kMarker), std::string::npos) << run.out;
            EXPECT_EQ(run.error.find(kMarker), std::string::npos) << run.error;
            // What only adds members must not turn the run into one that prints nothing.
            if (drift.additive) {
                EXPECT_EQ(run.code, good[format]) << run.out << run.error;
            }
            // Every format reads the reply as its record before it prints: replies that the table
            // refuses are refused alike with json and yaml. Where the table refuses alone from what
            // it alone does with a reply, json and yaml still refuse what they read, with their own
            // code.
            if (std::string_view(format) == "table") {
                if (run.code != good[format]) refused = run;
            } else if (refused && !Alone(c)) {
                EXPECT_TRUE(RefusedAlike(*refused, run))
                    << "the table refused with " << refused->code << ":\n"
                    << refused->out << refused->error << "\n-- " << format << " gave " << run.code << ":\n"
                    << run.out << run.error;
            } else if (refused) {
                EXPECT_NE(run.code, 0) << run.out << run.error;
                if (refused->out.empty()) {
                    EXPECT_EQ(run.out, "") << run.error;
                }
            }
        }
    }
}

// The key a command shows on purpose, where it stands in a text the command reveals.
const std::string kShownMarker = "SHOWN-ON-PURPOSE-5R";
const std::string kShownKey =
    "-----BEGIN PRIVATE KEY-----\n" + kShownMarker + "\n-----END PRIVATE KEY-----\n";

// The sweep above plants a key where no text stood; here it stands as the text itself, one text at
// a time, so that the reply still reads where a text was declared and the key reaches the table's
// cells, details and lines. A text the command reveals keeps its key, printed whole.
TEST_P(RedactionSweep, APrivateKeyAsAnyTextIsPrintedOnlyWhereTheCommandShowsItOnPurpose) {
    const PrintingCommand& c = GetParam();
    std::map<std::string, int> good;
    for (const char* format : {"table", "json", "yaml"})
        good[format] = RunOnHub(c, Drifted(c, nullptr), format).code;
    const std::vector<std::string> bodies = BodiesOf(c);
    bool shown = false;
    for (std::size_t place = 0; place < bodies.size(); ++place) {
        for (std::size_t at = 0, texts = TextsIn(bodies[place]); at < texts; ++at) {
            std::string planted;
            bool revealed = false;
            const Planter planter = [&](std::size_t into, const std::string&, const std::string& body) {
                if (into != place) return body;
                json::Value value = json::Parse(body);
                std::size_t index = 0;
                EachString(value, [&](std::string_view name, json::Value& text) {
                    if (index++ != at) return;
                    for (const std::string& member : c.revealed)
                        revealed = revealed || text::EqualsIgnoreCase(name, member);
                    planted = text.AsString();
                    text = json::Value::String(revealed ? kShownKey : EveryFormWhole(at));
                });
                return json::Write(value);
            };
            for (const char* format : {"table", "json", "yaml"}) {
                const Outcome run = RunOnHub(c, planter, format);
                SCOPED_TRACE(c.name + ", a private key for the text '" + planted + "' of reply " +
                             std::to_string(place) + ", as " + format);
                EXPECT_EQ(run.out.find(kMarker), std::string::npos) << run.out;
                EXPECT_EQ(run.error.find(kMarker), std::string::npos) << run.error;
                if (revealed && run.code == good[format]) {
                    EXPECT_NE(run.out.find("-----BEGIN PRIVATE KEY-----"), std::string::npos) << run.out;
                    EXPECT_NE(run.out.find(kShownMarker), std::string::npos) << run.out;
                    shown = true;
                }
                // Where the text was no declared text the table refuses the reply, and so do json and
                // yaml (the sweep above holds them to it).
                if (std::string_view(format) == "table" && run.code != good[format] &&
                    run.error.find(kUnreadable) != std::string::npos)
                    break;
            }
        }
    }
    if (!c.revealed.empty()) {
        EXPECT_TRUE(shown) << c.name << " never showed what it reveals";
    }
}

// The body's JSON; none for a body that is no JSON.
std::optional<json::Value> JsonOf(const std::string& body) {
    try {
        return json::Parse(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// The planted body in the place of the row's reply at `place`, every other reply as it was.
Planter InPlace(std::size_t place, std::string planted) {
    return [place, planted = std::move(planted)](std::size_t into, const std::string&, const std::string& body) {
        return into == place ? planted : body;
    };
}

// Each member path of a record, through its objects, at which it holds a text.
void TextPaths(const json::Value& value, std::vector<std::string>& path,
               std::vector<std::vector<std::string>>& found) {
    if (value.IsString()) {
        found.push_back(path);
    } else if (value.IsObject()) {
        for (const auto& [name, member] : value.AsObject()) {
            path.emplace_back(name);
            TextPaths(member, path, found);
            path.pop_back();
        }
    }
}

std::vector<std::vector<std::string>> TextPathsOf(const json::Value& record) {
    std::vector<std::string> path;
    std::vector<std::vector<std::string>> found;
    TextPaths(record, path, found);
    return found;
}

json::Value& At(json::Value& record, const std::vector<std::string>& path) {
    json::Value* at = &record;
    for (const std::string& name : path) at = at->AsObject().Find(name);
    return *at;
}

// Copies of the record that hold a key's lines at one of its texts each, one key's lines after
// another: one column of the list they stand in holds the key line by line. Its texts are taken in
// turn until every form was planted.
std::vector<json::Value> KeyOverAColumn(const json::Value& record, std::size_t& spelled) {
    std::vector<json::Value> copies;
    const std::vector<std::vector<std::string>> paths = TextPathsOf(record);
    if (paths.empty()) return copies;
    for (std::size_t at = 0; at < std::max(paths.size(), Forms()); ++at) {
        for (const std::string& line : SpellingAt(spelled++).lines) {
            json::Value copy = record;
            At(copy, paths[at % paths.size()]) = json::Value::String(line);
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

// How the plants lay a key over the texts of a list: the texts of its lines, and of its begin line
// cut in two, as elements; or each of its lines as a list of its own (a list of lists), which a
// list the record declares as one of texts does not read, but raw JSON prints.
enum class InLists : std::uint8_t { Texts, Lists };

// What a base64 text that is JSON (an event's body) holds, planted in as JSON and, where `escaped`,
// written with the markers behind JSON escapes.
bool PlantSpread(json::Value& value, const std::vector<std::string>& asSent, InLists how, bool escaped,
                 std::size_t& spelled);

// The JSON text with every marker's first letter behind a JSON escape, as a writer that escapes
// more than it must writes it.
std::string Escaped(std::string text) {
    for (const auto& [plain, escape] :
         {std::pair<std::string_view, std::string_view>{"BEGIN", "\\u0042EGIN"}, {"PuTTY", "\\u0050uTTY"}}) {
        for (std::size_t at = text.find(plain); at != std::string::npos;
             at = text.find(plain, at + escape.size()))
            text.replace(at, plain.size(), escape);
    }
    return text;
}

// The JSON a base64 text stands for (an event's body), or none where it stands for none.
std::optional<json::Value> BodyJson(const json::Value& text) {
    const auto bytes = text::Base64Decode(text.AsString());
    if (!bytes || bytes->empty() || (bytes->front() != '{' && bytes->front() != '[')) return std::nullopt;
    return JsonOf(*bytes);
}

// Every form's key, in the lists of the value at any depth: before the first text of each list of
// texts (InLists says how), and as copies of the first record of each list of records that hold it
// over one of its members each (KeyOverAColumn). The list's own elements stay, so that what the
// command reads by them still reads.
bool SplitOverLists(json::Value& value, InLists how, bool escaped, std::size_t& spelled) {
    bool planted = false;
    if (value.IsString()) {
        std::optional<json::Value> inner = BodyJson(value);
        if (!inner || !PlantSpread(*inner, {}, how, escaped, spelled)) return false;
        const std::string written = json::Write(*inner);
        value = json::Value::String(text::Base64Encode(escaped ? Escaped(written) : written));
        return true;
    }
    if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject())
            planted = SplitOverLists(member, how, escaped, spelled) || planted;
        return planted;
    }
    if (!value.IsArray()) return false;
    json::Value::Array& array = value.AsArray();
    for (json::Value& element : array) planted = SplitOverLists(element, how, escaped, spelled) || planted;
    const auto text = std::find_if(array.begin(), array.end(), [](const json::Value& e) { return e.IsString(); });
    if (text != array.end()) {
        json::Value::Array keys;
        for (std::size_t form = 0; form < Forms(); ++form) {
            const Spelling& spelling = SpellingAt(spelled++);
            std::vector<std::string> texts = spelling.lines;
            if (how == InLists::Texts) {
                const std::vector<std::string> cut = spelling.CutInItsBeginLine();
                texts.insert(texts.end(), cut.begin(), cut.end());
            }
            for (const std::string& each : texts) {
                keys.push_back(how == InLists::Texts
                                   ? json::Value::String(each)
                                   : json::Value(json::Value::Array{json::Value::String(each)}));
            }
        }
        array.insert(text, std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
        planted = true;
    }
    const auto record = std::find_if(array.begin(), array.end(), [](const json::Value& e) { return e.IsObject(); });
    if (record != array.end() && how == InLists::Texts) {
        std::vector<json::Value> copies = KeyOverAColumn(*record, spelled);
        if (!copies.empty()) {
            array.insert(record, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
            planted = true;
        }
    }
    return planted;
}

// Members added to a record that hold every form's key over them: its begin line cut between two
// members, and its lines as a list of lists.
void KeyOverMembers(json::Value::Object& record, std::size_t& spelled) {
    for (std::size_t form = 0; form < Forms(); ++form) {
        const Spelling& spelling = SpellingAt(spelled++);
        const std::vector<std::string> cut = spelling.CutInItsBeginLine();
        const std::string n = std::to_string(form);
        record.Set("zzKeyA" + n, json::Value::String(cut[0]));
        record.Set("zzKeyB" + n, json::Value::String(cut[1]));
        json::Value::Array lists;
        for (const std::string& line : spelling.lines)
            lists.push_back(json::Value(json::Value::Array{json::Value::String(line)}));
        record.Set("zzKeyLists" + n, json::Value(std::move(lists)));
    }
}

bool PlantSpread(json::Value& value, const std::vector<std::string>& asSent, InLists how, bool escaped,
                 std::size_t& spelled) {
    bool planted = SplitOverLists(value, how, escaped, spelled);
    if (how == InLists::Texts) {
        EachTarget(value, asSent, [&](json::Value::Object& target) {
            KeyOverMembers(target, spelled);
            planted = true;
        });
    }
    return planted;
}

// A reply of log lines: one a line (a page), or one an event (a followed stream).
struct LineReply {
    bool events = false;
    std::vector<std::string> lines;

    static std::optional<LineReply> Of(const std::string& body) {
        if (JsonOf(body)) return std::nullopt;
        LineReply reply;
        reply.events = body.starts_with("data: ");
        const std::string_view apart = reply.events ? "\n\n" : "\n";
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t end = std::min(body.find(apart, at), body.size());
            std::string line = body.substr(at, end - at);
            if (reply.events) line.erase(0, std::string_view("data: ").size());
            if (!line.empty()) reply.lines.push_back(std::move(line));
            at = end + apart.size();
        }
        if (reply.lines.empty()) return std::nullopt;
        return reply;
    }
    std::string Body() const {
        std::string body;
        for (const std::string& line : lines) body += events ? "data: " + line + "\n\n" : line + "\n";
        return body;
    }
};

// The lines a key is planted in ahead of a reply's own: a copy of its first record with every
// form's key as each text, with every form's key over its members (KeyOverMembers), the keys written
// line by line over consecutive lines in each of its members (KeyOverAColumn), and the keys' lines
// as lines that are no JSON, whole and cut in their begin lines; the markers behind JSON escapes
// where `escaped`.
std::vector<std::string> KeyLinesBefore(const std::string& first, bool escaped) {
    std::vector<std::string> planted;
    std::size_t spelled = 0;
    const auto written = [escaped](const json::Value& line) {
        const std::string text = json::Write(line);
        return escaped ? Escaped(text) : text;
    };
    const std::optional<json::Value> record = JsonOf(first);
    if (record && record->IsObject()) {
        json::Value whole = *record;
        std::size_t at = 0;
        for (const std::vector<std::string>& path : TextPathsOf(*record))
            At(whole, path) = json::Value::String(EveryFormWhole(at++));
        planted.push_back(written(whole));
        json::Value members = *record;
        KeyOverMembers(members.AsObject(), spelled);
        planted.push_back(written(members));
        for (const json::Value& copy : KeyOverAColumn(*record, spelled)) planted.push_back(written(copy));
    }
    for (std::size_t form = 0; form < Forms(); ++form) {
        const Spelling& spelling = SpellingAt(spelled++);
        planted.insert(planted.end(), spelling.lines.begin(), spelling.lines.end());
        for (const std::string& cut : spelling.CutInItsBeginLine()) {
            // A line of a log holds no line break: the cut's second text is its lines.
            std::size_t from = 0;
            for (std::size_t end = cut.find('\n'); end != std::string::npos; end = cut.find('\n', from)) {
                planted.push_back(cut.substr(from, end - from));
                from = end + 1;
            }
            if (from < cut.size()) planted.push_back(cut.substr(from));
        }
    }
    return planted;
}

// The messages of a reply's own lines, which must still be printed after the keys before them.
std::vector<std::string> MessagesOf(const LineReply& reply) {
    std::vector<std::string> messages;
    for (const std::string& line : reply.lines) {
        const std::optional<json::Value> record = JsonOf(line);
        if (const json::Value* message = record && record->IsObject() ? record->AsObject().Find("_msg") : nullptr)
            messages.emplace_back(message->AsString());
    }
    return messages;
}

// Every form of private key spread over several texts of a reply: over the elements of each list of
// texts, whole lines and its begin line cut in two, or as a list of lists; over the members of each
// record, its begin line cut between two of them, or as a member that is a list of lists; over one
// member of consecutive records of each list (an event's body and an entity's data too); and, in a
// reply of log lines, over consecutive lines in each member, or as lines that are no JSON; in each
// spelling, and with the markers behind JSON escapes, in the reply and in a body it carries. Its
// lines are printed nowhere, in any format, and the lines after it are still printed.
TEST_P(RedactionSweep, APrivateKeySpreadOverSeveralTextsIsPrintedNowhere) {
    const PrintingCommand& c = GetParam();
    std::map<std::string, Outcome> good;
    for (const char* format : {"table", "json", "yaml"}) good[format] = RunOnHub(c, Drifted(c, nullptr), format);
    const std::vector<std::string> bodies = BodiesOf(c);
    for (std::size_t place = 0; place < bodies.size(); ++place) {
        for (const auto& [how, escaped] : {std::pair{InLists::Texts, false}, std::pair{InLists::Texts, true},
                                           std::pair{InLists::Lists, false}}) {
            std::string planted;
            std::vector<std::string> messages;
            if (auto lines = LineReply::Of(bodies[place])) {
                if (how == InLists::Lists) continue;
                messages = MessagesOf(*lines);
                std::vector<std::string> keys = KeyLinesBefore(lines->lines.front(), escaped);
                lines->lines.insert(lines->lines.begin(), keys.begin(), keys.end());
                planted = lines->Body();
            } else {
                std::optional<json::Value> value = JsonOf(bodies[place]);
                std::size_t spelled = 0;
                if (!value || !PlantSpread(*value, c.asSent, how, escaped, spelled)) continue;
                planted = escaped ? Escaped(json::Write(*value)) : json::Write(*value);
            }
            const Planter planter = InPlace(place, planted);
            for (const char* format : {"table", "json", "yaml"}) {
                SCOPED_TRACE(c.name + ", keys spread over the texts of reply " + std::to_string(place) +
                             (how == InLists::Lists ? " as lists of lists" : "") +
                             (escaped ? ", behind escapes" : "") + ", as " + format + ":\n" + planted);
                const Outcome run = RunOnHub(c, planter, format);
                EXPECT_EQ(run.out.find(kMarker), std::string::npos) << run.out;
                EXPECT_EQ(run.error.find(kMarker), std::string::npos) << run.error;
                if (messages.empty()) continue;
                // A log goes on after the keys in it: its own lines are printed as before.
                EXPECT_EQ(run.code, good[format].code) << run.out << run.error;
                for (const std::string& message : messages)
                    EXPECT_NE(run.out.find(message), std::string::npos) << message << " is missing:\n"
                                                                        << run.out;
            }
        }
    }
}

// The text with the markers' letters changed as kTwinLetters says, or back.
std::string Twinned(std::string text, bool back) {
    for (auto [from, to] : kTwinLetters) {
        if (back) std::swap(from, to);
        for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, found))
            text.replace(found, from.size(), to);
    }
    return text;
}

// The texts that only name a key's first line (a TLS error, a hint: testing::NamingTexts), one of
// each form, from the `at`th way on; and their twins, the markers' letters changed, which no rule
// takes for a marker: a run prints of the one what it prints of the other.
std::vector<std::string> NamingTexts(std::size_t at, bool twin) {
    std::vector<std::string> all;
    const std::vector<testing::KeyForm> forms = testing::KeyForms(kMarker);
    for (std::size_t form = 0; form < forms.size(); ++form) {
        const std::vector<std::string> texts = testing::NamingTexts(forms[form]);
        all.push_back(texts[(at + form) % texts.size()]);
    }
    if (twin) {
        for (std::string& text : all) text = Twinned(std::move(text), false);
    }
    return all;
}

bool IsBase64Letter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

// The text a run printed of the twins, as it prints the texts they are twins of (in a body it prints
// as base64 too); the port of the test hub, which each run has its own of, as one.
std::string AsOfTheNamingTexts(std::string printed, bool twin) {
    if (twin) {
        printed = Twinned(std::move(printed), true);
        for (std::size_t at = 0; at < printed.size();) {
            std::size_t end = at;
            while (end < printed.size() && IsBase64Letter(printed[end])) ++end;
            if (end == at) {
                ++at;
                continue;
            }
            if (const auto bytes = text::Base64Decode(printed.substr(at, end - at));
                end - at >= 16 && bytes && Twinned(*bytes, true) != *bytes) {
                const std::string encoded = text::Base64Encode(Twinned(*bytes, true));
                printed.replace(at, end - at, encoded);
                end = at + encoded.size();
            }
            at = end;
        }
    }
    const std::string_view host = "127.0.0.1:";
    for (std::size_t found = printed.find(host); found != std::string::npos;
         found = printed.find(host, found + 1)) {
        std::size_t end = found + host.size();
        while (end < printed.size() && std::isdigit(static_cast<unsigned char>(printed[end]))) ++end;
        printed.replace(found + host.size(), end - found - host.size(), "PORT");
    }
    return printed;
}

// The naming texts (or their twins) in the value: as the first members of each record the sweep
// plants in (so that each record's own members, and its list's later records, follow them), before
// the first text of each list of texts, and so in a base64 text that is JSON (an event's body).
bool PlantNaming(json::Value& value, const std::vector<std::string>& asSent, bool twin, std::size_t& at);

bool NamingInLists(json::Value& value, bool twin, std::size_t& at) {
    if (value.IsString()) {
        std::optional<json::Value> inner = BodyJson(value);
        if (!inner || !PlantNaming(*inner, {}, twin, at)) return false;
        value = json::Value::String(text::Base64Encode(json::Write(*inner)));
        return true;
    }
    bool planted = false;
    if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) planted = NamingInLists(member, twin, at) || planted;
        return planted;
    }
    if (!value.IsArray()) return false;
    json::Value::Array& array = value.AsArray();
    for (json::Value& element : array) planted = NamingInLists(element, twin, at) || planted;
    const auto text =
        std::find_if(array.begin(), array.end(), [](const json::Value& e) { return e.IsString(); });
    if (text == array.end()) return planted;
    json::Value::Array named;
    for (const std::string& naming : NamingTexts(at++, twin)) named.push_back(json::Value::String(naming));
    array.insert(text, std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
    return true;
}

bool PlantNaming(json::Value& value, const std::vector<std::string>& asSent, bool twin, std::size_t& at) {
    bool planted = NamingInLists(value, twin, at);
    EachTarget(value, asSent, [&](json::Value::Object& target) {
        json::Value::Object first;
        std::size_t form = 0;
        for (const std::string& naming : NamingTexts(at++, twin))
            first.Append("zzNote" + std::to_string(form++), json::Value::String(naming));
        for (auto& [name, member] : target) first.Set(std::move(name), std::move(member));
        target = std::move(first);
        planted = true;
    });
    return planted;
}

// The lines of naming texts (or their twins) ahead of a reply's own: as lines that are no JSON, and
// as copies of its first record whose message (else its first text) is each of them.
std::vector<std::string> NamingLinesBefore(const std::string& first, bool twin) {
    std::vector<std::string> planted = NamingTexts(0, twin);
    const std::optional<json::Value> record = JsonOf(first);
    if (!record || !record->IsObject()) return planted;
    const std::vector<std::vector<std::string>> paths = TextPathsOf(*record);
    std::vector<std::string> message = {"_msg"};
    if (record->AsObject().Find("_msg") == nullptr) {
        if (paths.empty()) return planted;
        message = paths.front();
    }
    for (const std::string& naming : NamingTexts(1, twin)) {
        json::Value copy = *record;
        At(copy, message) = json::Value::String(naming);
        planted.push_back(json::Write(copy));
    }
    return planted;
}

// The accepting twin of the sweeps above: texts that only name each form's first line, in every
// place a key was planted, with ordinary lines and records after them, withhold nothing: each run
// prints all it prints with their twins, every line and record after them whole, in every format.
TEST_P(RedactionSweep, ATextThatOnlyNamesAKeysFirstLineWithholdsNothing) {
    const PrintingCommand& c = GetParam();
    const std::vector<std::string> bodies = BodiesOf(c);
    for (std::size_t place = 0; place < bodies.size(); ++place) {
        std::map<bool, std::string> planted;
        for (const bool twin : {false, true}) {
            if (auto lines = LineReply::Of(bodies[place])) {
                std::vector<std::string> named = NamingLinesBefore(lines->lines.front(), twin);
                lines->lines.insert(lines->lines.begin(), named.begin(), named.end());
                planted[twin] = lines->Body();
            } else if (std::optional<json::Value> value = JsonOf(bodies[place])) {
                std::size_t at = 0;
                if (PlantNaming(*value, c.asSent, twin, at)) planted[twin] = json::Write(*value);
            }
        }
        if (!planted.contains(false)) continue;
        for (const char* format : {"table", "json", "yaml"}) {
            SCOPED_TRACE(c.name + ", texts that name a key's first line in reply " + std::to_string(place) +
                         ", as " + format + ":\n" + planted[false]);
            const Outcome twins = RunOnHub(c, InPlace(place, planted[true]), format);
            const Outcome run = RunOnHub(c, InPlace(place, planted[false]), format);
            EXPECT_EQ(run.code, twins.code);
            EXPECT_EQ(AsOfTheNamingTexts(run.out, false), AsOfTheNamingTexts(twins.out, true));
            EXPECT_EQ(AsOfTheNamingTexts(run.error, false), AsOfTheNamingTexts(twins.error, true));
        }
    }
}

// The ordinary words a member may be named by that end like a secret's name, and one name that ends
// like none.
const char* const kOrdinaryNames[] = {"setsValue",  "maxValue",     "defaultValue", "statusCode", "publicKey",
                                      "routingKey", "partitionKey", "profiles",     "zzPlain"};

// Plants each ordinary name in every object of the value, at any depth, with a text of its own that
// names the object and the member.
void PlantOrdinary(json::Value& value, std::size_t& objects) {
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) PlantOrdinary(element, objects);
    } else if (value.IsObject()) {
        for (auto& [name, member] : value.AsObject()) PlantOrdinary(member, objects);
        const std::size_t object = objects++;
        for (const char* name : kOrdinaryNames) {
            if (value.AsObject().Find(name) == nullptr)
                value.AsObject().Append(name, json::Value::String("KEPT-" + std::to_string(object) + "-" + name));
        }
    }
}

// Over-redaction: a member whose name ends like a secret's but is an ordinary word is no secret. In
// every object of every reply, wherever json and yaml keep a member the record does not declare (the
// plain name printed), every ordinary name is printed beside it.
TEST_P(RedactionSweep, OrdinaryNamesArePrintedWhereverUndeclaredMembersAre) {
    const PrintingCommand& c = GetParam();
    const std::vector<std::string> bodies = BodiesOf(c);
    for (std::size_t place = 0; place < bodies.size(); ++place) {
        std::optional<json::Value> value = JsonOf(bodies[place]);
        if (!value) continue;
        std::size_t objects = 0;
        PlantOrdinary(*value, objects);
        if (objects == 0) continue;
        const Planter planter = InPlace(place, json::Write(*value));
        for (const char* format : {"json", "yaml"}) {
            SCOPED_TRACE(c.name + ", ordinary names in reply " + std::to_string(place) + ", as " + format);
            const Outcome run = RunOnHub(c, planter, format);
            for (std::size_t object = 0; object < objects; ++object) {
                const std::string kept = "KEPT-" + std::to_string(object) + "-";
                if (run.out.find(kept + "zzPlain") == std::string::npos) continue;
                for (const char* name : kOrdinaryNames)
                    EXPECT_NE(run.out.find(kept + name), std::string::npos) << name << " is missing:\n" << run.out;
            }
        }
    }
}

// A refusal whose words hold private keys of every form: its detail and its details.
Outcome RunRefused(const PrintingCommand& c, int status, bool readsAnswered) {
    TestHub& hub = World().Fresh();
    if (readsAnswered) AnswerReads(hub, c.reads);
    json::Object refusal;
    refusal.Append("code", json::Value::String("invalid"));
    refusal.Append("detail", json::Value::String("Refused: " + EveryFormWhole(0) + "Fix it."));
    json::Value::Array details{json::Value::String(kBare)};
    for (std::size_t form = 0; form < Forms(); ++form)
        details.push_back(json::Value::String(SpellingAt(form).Whole()));
    details.push_back(json::Value::String("x"));
    refusal.Append("details", json::Value(std::move(details)));
    const std::string body = json::Write(json::Value(std::move(refusal)));
    for (const auto& [target, answer] : c.writes) {
        const std::size_t space = target.find(' ');
        hub.Always(target.substr(0, space), target.substr(space + 1),
                   [status, body](const RecordedRequest&) { return HubReply::Json(status, body); });
    }
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method,
                      [status, body](const RecordedRequest&) { return HubReply::Json(status, body); });
    const auto run = World().Run(c.words);
    return {run.ExitCode, run.Out, run.Error};
}

// What the hub says when it refuses is worded on standard error: a private key in its words is not.
TEST_P(RedactionSweep, ARefusalWordedWithAPrivateKeyPrintsNone) {
    const PrintingCommand& c = GetParam();
    for (const int status : {400, 409, 422}) {
        for (const bool readsAnswered : {false, true}) {
            SCOPED_TRACE(c.name + ", refused with " + std::to_string(status) +
                         (readsAnswered ? " after its reads" : " at once"));
            const Outcome run = RunRefused(c, status, readsAnswered);
            EXPECT_EQ(run.out.find(kMarker), std::string::npos) << run.out;
            EXPECT_EQ(run.error.find(kMarker), std::string::npos) << run.error;
        }
    }
}

// Whether the run asked the hub for the row's reply of that target.
bool Asked(const Outcome& run, const PrintingCommand& c, const std::string& target) {
    const auto named = [](const RecordedRequest& request, const std::string& each) {
        const std::size_t space = each.find(' ');
        const std::string method = space == std::string::npos ? "GET" : each.substr(0, space);
        const std::string route = space == std::string::npos ? each : each.substr(space + 1);
        return request.method == method &&
               (route.find('?') == std::string::npos ? request.path == route : request.target == route);
    };
    for (const RecordedRequest& request : run.requests) {
        if (!target.empty()) {
            if (named(request, target)) return true;
            continue;
        }
        if (request.method == "GET") continue;
        bool other = false;
        for (const auto& [each, body] : c.reads) other = other || named(request, each);
        for (const auto& [each, body] : c.writes) other = other || named(request, each);
        if (!other) return true;
    }
    return false;
}

// A reply of the wrong shape: each member of the record (of each record of a list) of another kind.
std::string Misshapen(const std::string& body) {
    json::Value value;
    try {
        value = json::Parse(body);
    } catch (const json::JsonError&) {
        return body;
    }
    const auto record = [](json::Value& each) {
        if (!each.IsObject()) return;
        for (auto& [name, member] : each.AsObject())
            member =
                member.IsString() ? json::Value(json::Value::Array{member}) : json::Value::String("wrong");
    };
    if (value.IsArray()) {
        for (json::Value& element : value.AsArray()) record(element);
    } else {
        record(value);
    }
    return json::Write(value);
}

// Every reply of every row, one at a time, in the shapes no record reads (none, a list, a list of
// none, a text, each member of another kind) and as the empty object: where the table refuses it,
// json and yaml refuse it alike, but for the replies named as the table's alone.
TEST_P(RedactionSweep, AReplyTheTableRefusesIsRefusedAlikeInEveryFormat) {
    const PrintingCommand& c = GetParam();
    const int good = RunOnHub(c, nullptr, "table").code;
    HubReads replies = c.reads;
    replies.insert(replies.end(), c.writes.begin(), c.writes.end());
    replies.emplace_back("", c.answer);
    std::set<std::string> alone;
    for (const auto& [reply, body] : replies) {
        for (const std::string& refused :
             {std::string("null"), std::string("[]"), std::string("{}"), std::string("[null]"),
              std::string(R"("no record")"), Misshapen(body)}) {
            if (refused == body) continue;
            SCOPED_TRACE(c.name + ", " + (reply.empty() ? "its writes' answer" : reply) + " answered " +
                         refused);
            const Planter replying = [&](std::size_t, const std::string& target, const std::string& sent) {
                return SameReply(target, reply) ? refused : sent;
            };
            const Outcome table = RunOnHub(c, replying, "table");
            if (table.code == good) continue;
            for (const char* format : {"json", "yaml"}) {
                const Outcome run = RunOnHub(c, replying, format);
                if (RefusedAlike(table, run)) continue;
                if (Alone(c, reply)) {
                    alone.insert(reply);
                    continue;
                }
                ADD_FAILURE() << "the table refused with " << table.code << ":\n"
                              << table.out << table.error << "\n-- " << format << " gave " << run.code
                              << (Asked(run, c, reply) ? "" : ", never asking for that reply") << ":\n"
                              << run.out << run.error;
            }
        }
    }
    for (const TableAlone& named : kTableAlone) {
        if (c.name == named.row) {
            EXPECT_TRUE(alone.contains(named.reply))
                << named.reply << " is named as refused by the table alone (" << named.reason
                << "), and json and yaml refuse it alike: take it off the list";
        }
    }
}

std::string TestName(const ::testing::TestParamInfo<testing::SharedRow<PrintingCommand>>& info) {
    std::string name;
    for (char c : info.param->name) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPrintingCommand, RedactionSweep, ::testing::ValuesIn(PrintingRows()),
                         TestName);

TEST(RedactionSweepTable, HoldsEveryCommandOfTheTree) {
    std::set<std::string> listed;
    for (const PrintingCommand& c : PrintingCommands())
        listed.insert(c.name.substr(0, std::min(c.name.find(" --"), c.name.find(" ("))));
    std::set<std::string> outside;
    for (const LeftOut& left : LeftOutOfTheSweep()) {
        outside.insert(left.name);
        EXPECT_NE(std::string_view(left.reason), "") << left.name;
    }
    const std::set<std::string> tree = CommandsOfTheTree();
    for (const std::string& words : tree) {
        EXPECT_TRUE(listed.contains(words) || outside.contains(words))
            << "'" << words << "' is neither swept nor named as left out";
    }
    for (const std::string& words : listed)
        EXPECT_TRUE(tree.contains(words)) << "'" << words << "' is no command";
    for (const std::string& words : outside) {
        EXPECT_TRUE(tree.contains(words)) << "'" << words << "' is no command";
        EXPECT_FALSE(listed.contains(words)) << "'" << words << "' is swept and left out at once";
    }
}

}  // namespace
}  // namespace duvran::cli
