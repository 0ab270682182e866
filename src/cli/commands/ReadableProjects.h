// The projects an API key can read, for the login command to offer: the projects of its grants, or
// for a platform administrator every project of the hub.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/context/ApiKey.h"
#include "contracts/api/WhoAmI.h"
#include "platform/http/TlsCheck.h"

namespace duvran::cli {

class Shell;

struct ReadableProjects {
    // The names in ordinal order, distinct; empty without a who-am-I record; none when a platform
    // administrator's list could not be read. That list is read by a client of its own for the
    // server, the key and the pinned authority's check (none: the machine's trust alone), which
    // neither reads nor writes a write position.
    static std::optional<std::vector<std::string>> List(Shell& shell, std::string_view server,
                                                        std::string_view loginCommand, const ApiKey& key,
                                                        std::shared_ptr<http::TlsCheck> authority,
                                                        const contracts::WhoAmI* whoAmI);
};

}  // namespace duvran::cli
