#include "cli/access/Users.h"

#include <algorithm>
#include <vector>

#include "cli/base/RunRefusals.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "contracts/api/UserEmail.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kEmails = "api/v1/users/_emails";

FoundUser Failed(CliError error) {
    return FoundUser{std::move(error), false, std::nullopt, std::nullopt};
}

// The directory's rows for an address: a JSON array (null counts as none); anything else is no
// reply of the directory.
std::vector<contracts::UserEmail> RowsOf(std::string_view body) {
    json::Value root = json::Parse(body);
    std::vector<contracts::UserEmail> rows;
    if (root.IsNull()) return rows;
    if (!root.IsArray()) throw json::JsonError("The directory's answer must be a JSON array.");
    rows.reserve(root.AsArray().size());
    for (json::Value& row : root.AsArray()) {
        rows.push_back(contracts::DuvranJson::Read<contracts::UserEmail>(std::move(row),
                                                                         contracts::DuvranJson::Lenient));
    }
    return rows;
}

}  // namespace

FoundUser Users::Find(Session& call, std::string_view named) {
    if (named.empty()) {
        return Failed(CliError(ExitCodes::kUsage, "The user can't be empty: name them by ID or e-mail."));
    }
    if (!IsEmail(named)) {
        const std::string ids[] = {std::string(named)};
        const ActorEmails emails = ActorEmails::ReadIds(call, ids);
        return FoundUser{std::nullopt, true, std::string(named), emails.OfUser(named)};
    }

    const QueryPair query[] = {{"email", std::string(named)}};
    const ApiResponse reply = call.HubClient.Get(Routes::WithQuery(kEmails, query), call.Shell.Stop());
    if (!reply.Ok()) return Failed(call.Failure(reply));
    // The directory may answer with addresses that only look like the one typed: only the row whose
    // address is the one typed (in any case) is the user, or a command would act on another account.
    const auto rows = RowsOf(reply.Body);
    const auto user = std::find_if(rows.begin(), rows.end(), [named](const contracts::UserEmail& row) {
        return row.email && text::EqualsIgnoreCase(*row.email, named);
    });
    if (user == rows.end()) return Failed(Missing(named));
    // Every later request goes to the user's route: a row without an ID names no user.
    if (!user->id || user->id->empty()) return Failed(RunRefusals::UnreadableReply());
    return FoundUser{std::nullopt, true, *user->id, *user->email};
}

CliError Users::Missing(std::string_view named) {
    return CliError(
        ExitCodes::kNotFound, "User '" + std::string(named) + "' doesn't exist.", std::nullopt,
        std::vector<Fix>{{"A platform administrator creates one with:",
                          "duvran user create " + ShellWords::Word(named) + " --display-name <name>"}});
}

}  // namespace duvran::cli
