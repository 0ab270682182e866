// The commands of the program that send a write to the hub, each with a line that runs it, the reads
// it makes before it writes with answers under which it goes on to write, and the line it prints made
// of what was sent. The tables that hold every writing command to a rule share this one list, and
// `CommandsOfTheTree` is what each table is checked against, so a command added to the tree without
// a row fails a test.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/options/TreeOptions.h"
#include "platform/json/Value.h"
#include "platform/cmdline/Symbols.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {

using HubReads = std::vector<std::pair<std::string, std::string>>;

// One command that writes.
struct WritingCommand {
    const char* name;               // its words in the tree
    std::vector<std::string> words;  // the line run
    // The reads it makes, "route" (a GET) or "METHOD target" (a dry run or a count, which are no
    // writes of its own), each with its answer.
    HubReads reads = {};
    // A line made of what was sent, printed in the table format whenever the write's reply reads.
    std::string said = {};
    // "METHOD target" of its writes whose answer it goes on from only as given (a list of rows, where
    // {} is none), each with that answer.
    HubReads taken = {};
    // A line it prints of what the write itself did, when the answer reads and says that it failed
    // (exit 1): the route an invoke sent to answered without a status.
    std::string told = {};
};

// The stored records the writes start from.
inline const std::string kAgents =
    R"({"items":[{"kind":"agent","id":"a1","spec":{"name":"edge","host":"linux-compose","environments":["dev"],)"
    R"("capabilities":[{"identifier":"os","value":"mac"}],"projects":["billing"]}}]})";
inline const std::string kDeadLetter =
    R"({"seq":7,"stream":"events","eventSeq":99,"owner":{"kind":"integration","project":"shop",)"
    R"("name":"billing"}})";
inline const std::string kDeployment =
    R"({"apiVersion":"duvran/v1","kind":"deployment","id":"dev.shop.orders","project":"shop","environment":"dev",)"
    R"("name":"orders","integration":"orders","spec":{"version":"1.2.0",)"
    R"("state":"started",)"
    R"("previousVersion":"1.1.0","restartNonce":4}})";
inline const std::string kApiDeployment =
    R"({"kind":"api-deployment","id":"dev.p.orders.1","project":"p","api":"orders","version":"1","environment":"dev",)"
    R"("spec":{"gateways":["a"],)"
    R"("definition":{"type":"rest"}}})";
inline const std::string kSubscription =
    R"({"kind":"api-subscription","id":"dev.p.gold","project":"p","environment":"dev","name":"gold",)"
    R"("spec":{"type":"apikey","owner":"o","apis":["a"]}})";
// The plan of deleting shop/orders: the integration, its version and a variable, what stays.
inline const std::string kDeletePlan =
    R"({"integration":{"uid":"i1","project":"shop","name":"orders","type":"event-channel"},)"
    R"("deletes":{"versions":1,"values":[{"kind":"variable","name":"orders.url"}]},)"
    R"("keeps":[{"environment":"dev","runRecords":0,"deadLetters":1}],"namedBy":[]})";
inline const std::string kResets =
    R"([{"family":"ev","project":"shop","name":"in","stream":"events","sequence":3,"events":2}])";
inline const std::string kUserEmails = R"([{"id":"u1","email":"a@b.example"}])";
inline const std::string kUser =
    R"({"kind":"user","id":"u1","lockedUntil":null,"spec":{"kind":"local","email":"a@b.example","displayName":"a",)"
    R"("passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
    R"("externalLogins":[],"mappedPlatformAdmin":false}})";
inline const HubReads kServed = {
    {"/api/v1/projects/p/apis/orders", R"({"kind":"api","id":"orders","project":"p","name":"orders","spec":{"prefix":"orders"}})"},
    {"/api/v1/gateways?environment=dev", R"({"items":[{"kind":"gateway","id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
    {"/api/v1/gateways?environment=prod", R"({"items":[{"kind":"gateway","id":"a","spec":{"hostnames":["a.example.com"]}}]})"},
};

// The names a stored record goes by, in the order the sweeps change them: a reply that carries one
// names its record by it.
const std::vector<std::string>& RecordNames();

// The kinds of the records the hub keeps once (the installation's settings, the forwarding document,
// the notice), which go by their kind alone.
const std::set<std::string>& KeptOnce();

// The record answered as another record by one of its names: another kind, the documents of another
// API version, another text, another number. Its id and its name are one name (a version's name its
// version): "id" changes every one of them the record carries, and "name" does where it has no id;
// a record kept once has none.
// None when the record doesn't carry the name.
std::optional<json::Value> AsAnotherRecord(const json::Value& record, std::string_view member);

// What the user named: the words of the line (split at "/", "@", "=" and ",") and the pieces of a
// request's target (split at "/", "?", "&" and "="), percent-decoded.
std::set<std::string> TypedNames(const std::vector<std::string>& words, std::string_view target);

// Every command that writes, one row each.
std::vector<WritingCommand> WritingCommands();

// A read the program sends with POST: the hub works out its answer from what is sent (which of these
// blobs it lacks) and keeps nothing. Every such read of the tree has
// a row, with a line that sends it.
struct AskingRead {
    const char* name;                // the command's words in the tree, and what makes it ask
    std::vector<std::string> words;  // the line run
    std::string ask;                 // "POST target"
    // "METHOD target" of the command's write that goes before the ask; none when the ask is all the
    // command sends.
    std::string write = {};
    // The other reads the line makes and the answers under which it goes on to ask.
    HubReads reads = {};
};
std::vector<AskingRead> AskingReads();

// Those rows, and the options that make a command read more before or between its writes: a stored
// record it reads nowhere else (--like, --set, --all, a channel), the deployments a restart goes to
// (--restart), each of several events or letters (two --seq), the prune after an apply (--prune).
std::vector<WritingCommand> WritingInvocations();

// The reads nearly every write makes: the environments' production marks and the hub's version.
const HubReads& CommonReads();

// The files the rows name (a value file, a document, an integration directory "orders").
void WriteRowFiles(testing::TestShell& shell);

// The hub and the shell the rows run on, made once and kept for every run: the shell's current
// context on the hub with its key (OnHub, in `project` when given), the rows' files, and what `more` sets up beside them.
// Each run on it is as a fresh shell's on a fresh hub: Fresh() forgets what the last run scripted
// and sent, and Run runs the line anew (testing::TestShell::RunAnew). A sweep keeps one world for
// each set-up its rows run in.
class RowWorld {
  public:
    explicit RowWorld(const std::function<void(testing::TestShell&)>& more = {},
                      std::optional<std::string> project = std::nullopt);
    RowWorld(const RowWorld&) = delete;
    RowWorld& operator=(const RowWorld&) = delete;

    testing::TestHub& Fresh();
    testing::RunResult Run(const std::vector<std::string>& words);
    const testing::TestHub& Hub() const { return hub_; }
    const testing::TestShell& Shell() const { return shell_; }

  private:
    testing::TestHub hub_;
    testing::TestShell shell_;
};

// Answers each read of the list (and the common reads) on the hub with its body, an ETag beside it.
void AnswerReads(testing::TestHub& hub, const HubReads& reads);

// Takes every write on the hub with 200 and the body, and finds nothing that no read scripts: such a
// read is not found, so a command that needs it stops before it writes.
void TakeEveryWrite(testing::TestHub& hub, const std::string& body = "{}");

// A row's name as the name of its test: every character but letters and digits written as "_".
std::string TestNameOf(std::string_view name);

// Whether the request is one the row plans as no write of its own ("METHOD target" in its reads).
bool IsPlannedRead(const WritingCommand& command, const testing::RecordedRequest& request);

// The words of every command of the built tree that runs an action ("get projects"), for which the
// test says true; without a test, all of them.
std::set<std::string> CommandsOfTheTree(
    const std::function<bool(const cmdline::Command&, const TreeOptions&)>& keep = {});

// The commands of the tree that take --reason, but for those that only read with a reason the hub
// keeps (a reveal sends no write).
std::set<std::string> WritingCommandsOfTheTree();

}  // namespace duvran::cli
