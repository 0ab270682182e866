// The projects an API key can read, for the login command to offer: the projects of its grants, or
// for a platform administrator every project of the hub.
#pragma once

#include <cstddef>
#include <functional>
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

// Names gathered for a one-line listing, held about as compactly as they will be printed (each name's
// bytes and a 4-byte length): a hub of many projects costs the names, not a string object each. They
// come in ordinal order from the hub, so they are kept as they come; one out of order makes them be
// sorted when they are read.
class ProjectNames {
  public:
    void Add(std::string_view name);
    bool Empty() const { return count_ == 0; }
    // Each name once, in ordinal order.
    void Each(const std::function<void(std::string_view name)>& visit) const;
    std::vector<std::string> List() const;

  private:
    std::string names_;     // each name after its length
    std::size_t last_ = 0;  // where the last name kept starts
    std::size_t count_ = 0;
    bool inOrder_ = true;
};

struct ReadableProjects {
    // The names in ordinal order, distinct; empty without a who-am-I record; none when a platform
    // administrator's list could not be read. That list is read by a client of its own for the
    // server, the key and the pinned authority's check (none: the machine's trust alone), which
    // neither reads nor writes a write position.
    static std::optional<ProjectNames> Read(Shell& shell, std::string_view server,
                                            std::string_view loginCommand, const ApiKey& key,
                                            std::shared_ptr<http::TlsCheck> authority,
                                            const contracts::WhoAmI* whoAmI);
    // The same as a list.
    static std::optional<std::vector<std::string>> List(Shell& shell, std::string_view server,
                                                        std::string_view loginCommand, const ApiKey& key,
                                                        std::shared_ptr<http::TlsCheck> authority,
                                                        const contracts::WhoAmI* whoAmI);
};

}  // namespace duvran::cli
