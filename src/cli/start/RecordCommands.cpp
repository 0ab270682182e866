/*
 * Answers what a bare record ID stands for: one GET by ID yields an address, and for agents and
 * users a second GET of the record itself supplies the name that the address lacks. Control runs
 * from the command's action to GetRecord, NameOf and SpecMember. SpecMember reports an unusable
 * reply as an absent value, so the block is still printed, with an empty name. The name goes into
 * the detail block alone; the body handed on for printing is the first reply, unchanged.
 */
#include "cli/start/RecordCommands.h"

#include <stdexcept>

#include "cli/client/ApiFailure.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/RecordRead.h"
#include "cli/options/Verb.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// Agents and users go by their spec's name and e-mail, which the record's address doesn't carry.
std::string NameOf(Session& call, const contracts::RecordAddress& address) {
    const std::string kind = address.kind.value_or("");
    const std::string uid = address.uid.value_or("");
    // Without a uid the route would name the whole list, not the record.
    if ((kind == "agent" || kind == "user") && uid.empty()) return "";
    // An absent value becomes an empty name here, so a refused or mismatched second read doesn't
    // turn a successful lookup into a failure.
    if (kind == "agent") return RecordCommands::SpecMember(call, Routes::Agent(uid), uid, "name").value_or("");
    if (kind == "user") return RecordCommands::SpecMember(call, Routes::User(uid), uid, "email").value_or("");
    return std::string(RecordRead::NameOf(address));
}

int GetRecord(Session& call, const std::string& id) {
    const ApiResponse reply = call.HubClient.Get(Routes::Record(id), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // What the record is, is the lookup's whole answer: a reply that names no kind (null, an empty
    // object) is none, and never an empty block.
    const std::optional<contracts::RecordAddress> read = RecordRead::Of(reply, id).Address;
    if (!read || !read->kind || read->kind->empty()) return call.Shell.Fail(ApiFailure::UnreadableReply());
    const contracts::RecordAddress& address = *read;
    // Looked up before Print is called, so an agent or user costs the second request in every
    // output format.
    const std::string name = NameOf(call, address);
    return call.Print(
        reply.Body,
        [&](std::string_view) {
            Detail detail(Detail::Dash::AsGiven);
            detail.Add("ID", address.uid);
            detail.Add("kind", address.kind);
            detail.Add("name", name);
            // The kind is known to be present by now; a project's block leaves out the row that
            // would name the project holding it.
            if (address.kind != "project") detail.Add("project", address.project);
            detail.Add("integration", address.integration);
            detail.Add("API", address.api);
            detail.Add("version", address.version);
            detail.Add("environment", address.environment);
            detail.Write(call.Shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::RecordAddress>);
}

}  // namespace

void RecordCommands::AddTo(TreeOptions& options, const Groups& groups, Shell& shell) {
    // Thrown while the command tree is built, before a command line could reach a missing group.
    if (!groups.Get) throw std::invalid_argument("groups");
    groups.Get->Add(Get(options, shell));
}

std::shared_ptr<cmdline::Command> RecordCommands::Get(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("record", "Print a record's kind and address from its ID.");
    auto id = Verb::Required("id", "The record's ID, from a listing, an audit record or the admin UI.",
                             Verb::Place::Name);
    command->Add(id);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [id](Session& call, const cmdline::ParseResult& parse) {
                                        return GetRecord(call, parse.GetValue(*id));
                                    });
}

std::optional<std::string> RecordCommands::SpecMember(Session& call, std::string_view route, std::string_view uid,
                                                      std::string_view member) {
    const ApiResponse reply = call.HubClient.Get(route, call.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    const auto document = JsonRows::One(reply.Body);
    // Another record's answer names nothing of this one; members are read in any case, as bound.
    if (!document || !RecordShape::Keyed<contracts::RecordAddress>({.uid = std::string(uid)}).Holds(*document))
        return std::nullopt;
    const json::Value* spec = JsonRows::AnyCase(*document, "spec");
    // A missing spec, or one that isn't an object, sends the search to the document's top level:
    // {"name":"a"} and {"spec":{"name":"a"}} both give "a" for the member "name".
    const json::Value* text = JsonRows::AnyCase(spec != nullptr && spec->IsObject() ? *spec : *document, member);
    if (text == nullptr) return std::nullopt;
    return JsonRows::ValueText(*text);
}

}  // namespace duvran::cli
