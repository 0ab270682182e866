// Users printed as JSON or YAML. A user's spec carries the account's password hash and its
// authenticator secret; every document, row, page or record of a user goes out through here, which
// takes them out first. Nothing is printed in the table format.
#pragma once

#include <span>
#include <string_view>

#include "contracts/api/Users.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct UserRecords {
    // The user document as it may be shown: the text parsed, its spec without passwordHash and totp.
    static json::Value Shown(std::string_view document);

    // A user document as the hub sent it; a blank body (a write answered without one) prints nothing.
    static void Print(const Session& call, std::string_view document);
    // The rows as a page, {"items":[...]}, written back as this program reads them.
    static void PrintPage(const Session& call, std::span<const contracts::UserRow> rows);
    // The one record of a created user: {"user": the document, "passwordReset": the link's reply}.
    static void PrintCreated(const Session& call, std::string_view document, std::string_view passwordReset);
};

}  // namespace duvran::cli
