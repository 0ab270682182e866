/*
 * Collects project names in one packed string and works out which projects an API key can read.
 * Read takes them from the grants of the who-am-I record or, for a platform administrator, walks
 * the hub's project list row by row; List turns the result into separate strings. Names that
 * arrive in order are checked against the last one only, and the first one out of order puts off
 * sorting and removing duplicates until they are visited. No result means the administrator's list
 * could not be read, while an empty result means there was nothing to name.
 */
#include "cli/commands/ReadableProjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/resolution/Invocation.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kProjects = "api/v1/projects";

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

// The offset must be the start of an entry. The length is copied out with memcpy because an entry
// can start at any byte, where reading an integer in place could be misaligned. The view points
// into names and doesn't survive a change to it.
std::string_view NameAt(const std::string& names, std::size_t at) {
    std::uint32_t length = 0;
    std::memcpy(&length, names.data() + at, kLengthBytes);
    return std::string_view(names).substr(at + kLengthBytes, length);
}

}  // namespace

// After a and c, adding b compares as greater, so inOrder_ turns false. From then on names are
// appended unchecked, duplicates included, and Each removes them.
void ProjectNames::Add(std::string_view name) {
    if (count_ > 0 && inOrder_) {
        const int order = text::CompareOrdinal(NameAt(names_, last_), name);
        if (order == 0) return;  // the same name again is listed once
        inOrder_ = order < 0;
    }
    // A name is a JSON text of one reply, far below 4 GiB.
    const auto length = static_cast<std::uint32_t>(name.size());
    // Taken before the append, so it is the offset of the entry about to be written. With "ab"
    // alone stored, the next entry starts at 4 + 2 = 6.
    last_ = names_.size();
    names_.append(reinterpret_cast<const char*>(&length), kLengthBytes).append(name);
    ++count_;
}

void ProjectNames::Each(const std::function<void(std::string_view name)>& visit) const {
    if (inOrder_) {
        for (std::size_t at = 0; at < names_.size(); at += kLengthBytes + NameAt(names_, at).size())
            visit(NameAt(names_, at));
        return;
    }
    // Views are sorted instead of strings, so no name is copied. The visitor must not add to this
    // object, as that could move the bytes under the views. The sort has to come before unique,
    // which drops adjacent equals only.
    std::vector<std::string_view> sorted;
    sorted.reserve(count_);
    for (std::size_t at = 0; at < names_.size(); at += kLengthBytes + NameAt(names_, at).size())
        sorted.push_back(NameAt(names_, at));
    std::sort(sorted.begin(), sorted.end(),
              [](std::string_view a, std::string_view b) { return text::CompareOrdinal(a, b) < 0; });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (std::string_view name : sorted) visit(name);
}

std::vector<std::string> ProjectNames::List() const {
    std::vector<std::string> list;
    Each([&list](std::string_view name) { list.emplace_back(name); });
    return list;
}

std::optional<ProjectNames> ReadableProjects::Read(Shell& shell, std::string_view server,
                                                   std::string_view loginCommand, const ApiKey& key,
                                                   std::shared_ptr<http::TlsCheck> authority,
                                                   const contracts::WhoAmI* whoAmI) {
    ProjectNames names;
    if (whoAmI == nullptr) return names;
    if (!whoAmI->platformAdmin) {
        // Grants without a project add nothing. Their order doesn't matter and a project may
        // repeat, since ProjectNames copes with both.
        for (const auto& grant : whoAmI->grants.value_or(std::vector<contracts::Grant>{})) {
            if (grant.project) names.Add(*grant.project);
        }
        return names;
    }
    DuvranClient client(
        Invocation::ClientOptions(shell, server, key.Reveal(), loginCommand, std::move(authority)));
    // Row by row, so that a hub of many projects costs one page and the names.
    try {
        const ApiResponse reply =
            Pages::EachRow(client, kProjects, animation::SteadyWaitClock::Instance(), shell.Stop(),
                           [&names](json::Value& row) {
                               auto project = contracts::DuvranJson::Read<contracts::Document<json::Value>>(
                                   std::move(row), contracts::DuvranJson::Lenient);
                               if (project.id) names.Add(*project.id);
                           });
        // Names gathered before a failed page are dropped, so a partial list isn't passed off as
        // the whole one.
        if (!reply.Ok()) return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    return names;
}

std::optional<std::vector<std::string>> ReadableProjects::List(Shell& shell, std::string_view server,
                                                               std::string_view loginCommand,
                                                               const ApiKey& key,
                                                               std::shared_ptr<http::TlsCheck> authority,
                                                               const contracts::WhoAmI* whoAmI) {
    auto names = Read(shell, server, loginCommand, key, std::move(authority), whoAmI);
    if (!names) return std::nullopt;
    return names->List();
}

}  // namespace duvran::cli
