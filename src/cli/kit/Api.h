// The few things most commands do with one hub route (list a collection as a table, read one
// resource, create one under its own name, write it whole, change part of it, delete it), each done
// once, so that every area prints, refuses and exits the same way. The command supplies the route,
// the words and the table layout.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/session/Written.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct Api {
    // The cells of one listed object, or none to leave it out.
    using RowOf = std::function<std::optional<std::vector<std::string>>(const json::Value& item)>;
    using PrintOf = std::function<void(const json::Value& document)>;
    // The body to send, made from the current document's text (none when there is none), or the
    // refusal to send anything.
    using BodyOf =
        std::function<std::variant<std::string, CliError>(const std::optional<std::string>& current)>;
    using ChangeOf = std::function<std::string(const std::optional<std::string>& current)>;

    // What a read of the current document gave: the document and its revision, or the read's
    // refusal (a body that is no JSON object is the unreadable reply).
    struct Current {
        std::optional<json::Value> Document;
        std::optional<std::string> Revision;
        std::optional<CliError> Refusal;
    };

    // Every page of the collection as a table; `emptyText` when no row is kept.
    static int List(Session& call, std::string_view route, std::vector<std::string> columns, const RowOf& row,
                    std::string emptyText);
    // One resource, printed by `print` when the body is a JSON object.
    static int Read(Session& call, std::string_view route, const PrintOf& print);
    // One resource, printed nowhere.
    static Current CurrentOf(Session& call, std::string_view route);
    // The same from a reply already read.
    static Current CurrentOf(Session& call, const ApiResponse& reply);
    // A PUT of the body, "created" on 201 and "updated" otherwise.
    static int Put(Session& call, std::string_view route, std::string body, std::string_view kind,
                   std::string_view name, std::optional<std::string> revision,
                   const std::vector<std::string>& details = {});
    // A PUT of a new resource; a name already taken ends with `existsRefusal`, not the hub's words.
    static int Create(Session& call, std::string_view route, std::string body, std::string_view kind,
                      std::string_view name, const std::vector<std::string>& details,
                      const CliError& existsRefusal);

    // A 409 without a refusal code whose body is the document already holding that name.
    static bool NameExists(const ApiResponse& reply, std::string_view name);
    // "<what> already exists." (exit 5), "Choose another name." and a fix that changes it instead.
    static CliError ExistsRefusal(std::string_view what, std::string command);
    static CliError ExistsRefusal(std::string_view what, Fix fix);

    // Writes a fixed body over the current revision (read first when asked); a 409 that carries a
    // newer revision is written over once more. Gives the final reply, printed by the caller.
    static ApiResponse PutWhole(Session& call, std::string_view route, std::string body, bool readFirst);
    // The same with the body made from the current document.
    static ApiResponse PutWhole(Session& call, std::string_view route, const ChangeOf& change,
                                bool readFirst);
    // The general form: a read refused with 404 (or 403 when `readMayBeForbidden`) counts as no
    // current document; a refusal of `bodyOf` comes back as a failed reply without a status.
    static ApiResponse PutWhole(Session& call, std::string_view route, const BodyOf& bodyOf, bool readFirst,
                                bool readMayBeForbidden);
    // One PUT of a JSON body, with the revision precondition when one is given.
    static ApiResponse Send(Session& call, std::string_view route, std::string body,
                            std::optional<std::string> revision);
    // A DELETE, "deleted" (or the verb given, such as "revoked"), and with json or yaml the record of
    // the deleted document (read first).
    static int Delete(Session& call, std::string_view route, std::string_view kind, std::string_view name,
                      const WrittenAddress& address, std::optional<std::string> revision = std::nullopt,
                      std::string_view verb = "deleted");
};

}  // namespace duvran::cli
