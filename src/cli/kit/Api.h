// The few things most commands do with one hub route (list a collection as a table, read one
// resource, create one under its own name, write it whole, delete it), each done once, so that
// every area prints, refuses and exits the same way. The command supplies the route, the words and
// the table layout. A write made from a stored record reads it through StoredRecord.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RecordShape.h"
#include "cli/client/RequestHeaders.h"
#include "cli/session/Written.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct Api {
    // The cells of one listed object, or none to leave it out.
    using RowOf = std::function<std::optional<std::vector<std::string>>(const json::Value& item)>;
    using PrintOf = std::function<void(const json::Value& document)>;
    // Every page of the collection as a table; `emptyText` when no row is kept. With json or yaml
    // each row through `shown`, the redaction of the row's record.
    static int List(Session& call, std::string_view route, std::vector<std::string> columns, const RowOf& row,
                    std::string emptyText, contracts::Redaction shown);
    // One resource, printed by `print` when the body is a JSON object; with json or yaml through
    // `shown`, the redaction of its record.
    static int Read(Session& call, std::string_view route, const RecordShape& shape, const PrintOf& print,
                    contracts::Redaction shown);
    // A PUT of the body, "created" on 201 and "updated" otherwise; over the revision of a record read
    // through StoredRecord when one is given. With json or yaml the reply through `shown`. The answer
    // is the record written (`written`): another record's answer prints nothing of it, and says the
    // change was applied.
    static int Put(Session& call, std::string_view route, const RecordShape& written, std::string body,
                   contracts::Redaction shown, std::string_view kind, std::string_view name,
                   std::optional<Precondition> revision, const std::vector<std::string>& details = {});
    // A PUT of a new resource; a name already taken ends with `existsRefusal`, not the hub's words.
    static int Create(Session& call, std::string_view route, const RecordShape& written, std::string body,
                      contracts::Redaction shown, std::string_view kind, std::string_view name,
                      const std::vector<std::string>& details, const CliError& existsRefusal);

    // A 409 without a refusal code whose body is the document already holding that name.
    static bool NameExists(const ApiResponse& reply, std::string_view name);
    // "<what> already exists." (exit 5), "Choose another name." and a fix that changes it instead.
    static CliError ExistsRefusal(std::string_view what, std::string command);
    static CliError ExistsRefusal(std::string_view what, Fix fix);

    // One PUT of a JSON body, with the revision precondition when one is given.
    static ApiResponse Send(Session& call, std::string_view route, std::string body,
                            std::optional<Precondition> revision);
    // A DELETE, "deleted" (or the verb given, such as "revoked"), and with json or yaml the record of
    // the deleted document (read first: its identifiers only when the read is that record, `deleted`).
    static int Delete(Session& call, std::string_view route, std::string_view kind, std::string_view name,
                      const WrittenAddress& address, const RecordShape& deleted,
                      std::optional<Precondition> revision = std::nullopt, std::string_view verb = "deleted");
};

}  // namespace duvran::cli
