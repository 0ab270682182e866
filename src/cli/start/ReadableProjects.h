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
#include "platform/files/ScratchFile.h"
#include "platform/http/TlsCheck.h"

namespace duvran::cli {

class Shell;

// Names gathered for a one-line listing that is printed only once every name has come, each name's
// bytes after a 4-byte length: in a scratch file of the temporary folder when one is given and can be
// made (so a hub of many projects costs no memory for them), else in memory. The hub lists them in
// ordinal order, so they are kept as they come and read back one at a time; one out of order makes
// them be read back whole and sorted.
class ProjectNames {
  public:
    explicit ProjectNames(const std::optional<std::string>& scratchFolder = std::nullopt);

    void Add(std::string_view name);
    bool Empty() const { return count_ == 0; }
    // Each name once, in ordinal order. Throws files::FileError when the scratch file can't be read.
    void Each(const std::function<void(std::string_view name)>& visit);
    std::vector<std::string> List();

  private:
    std::optional<files::ScratchFile> scratch_;
    std::string names_;  // in memory, without a scratch file
    std::string last_;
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
