/*
 * Gathers the project names a key can read and hands them back sorted and without repeats.
 * ReadableProjects::Read fills a ProjectNames, from the grants already in the who-am-I record or,
 * for a platform administrator, from the paged project route. Add writes each name as a
 * length-prefixed record to one of two stores, a scratch file or a string, and notes whether the
 * names still ascend. Each later replays that store through a NameReader, streaming while the
 * order held and sorting in memory once it broke. Gathering has to be finished before the names
 * are read back.
 */
#include "cli/client/Routes.h"
#include "cli/start/ReadableProjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/resolution/Invocation.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {


// Writer and reader share this prefix size: "web" takes 4 + 3 = 7 bytes. The length is copied in
// the machine's own byte order, which works because the same process reads it back.
constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

// Reads the names back one at a time, from the scratch file or from memory.
class NameReader {
  public:
    // Holds a reference and a view into the ProjectNames, so it must not outlive it, and no name
    // may be added while it reads.
    NameReader(std::optional<files::ScratchFile>& scratch, std::string_view names)
        : scratch_(scratch), names_(names) {
        // The file was just appended to, so reading has to start again from its beginning.
        if (scratch_) scratch_->Rewind();
    }

    // Fills the caller's buffer with the next name. False means the end of the store, or a record
    // cut short; the buffer then holds no usable name.
    bool Next(std::string& name) {
        char length[kLengthBytes];
        if (Take(length, kLengthBytes) < kLengthBytes) return false;
        std::uint32_t size = 0;
        std::memcpy(&size, length, kLengthBytes);
        name.resize(size);
        return Take(name.data(), size) == size;
    }

  private:
    std::size_t Take(char* into, std::size_t size) {
        if (scratch_) return scratch_->Read(into, size);
        // Clamped to what is left, so at the end this yields 0 bytes and Next stops.
        const std::size_t take = std::min(size, names_.size() - at_);
        std::memcpy(into, names_.data() + at_, take);
        at_ += take;
        return take;
    }

    std::optional<files::ScratchFile>& scratch_;
    std::string_view names_;
    std::size_t at_ = 0;
};

}  // namespace

ProjectNames::ProjectNames(const std::optional<std::string>& scratchFolder) {
    if (!scratchFolder) return;
    try {
        // When this throws, the optional stays empty, and that alone sends Add and NameReader to
        // the in-memory string.
        scratch_.emplace(*scratchFolder);
    } catch (const files::FileError&) {
        // No scratch file here: the names are held in memory.
    }
}

void ProjectNames::Add(std::string_view name) {
    // Only the previous name is compared, which is enough while the names ascend. After "a", "c",
    // "b" the flag drops and stays down, so a second "b" is stored too and Each removes it.
    if (count_ > 0 && inOrder_) {
        const int order = text::CompareOrdinal(last_, name);
        if (order == 0) return;  // the same name again is listed once
        inOrder_ = order < 0;
    }
    last_.assign(name);
    // A name is a JSON text of one reply, far below 4 GiB.
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::string_view lengthBytes(reinterpret_cast<const char*>(&length), kLengthBytes);
    if (scratch_) {
        scratch_->Append(lengthBytes);
        scratch_->Append(name);
    } else {
        names_.append(lengthBytes).append(name);
    }
    // Counts stored records, so it may exceed the distinct names once the order has broken.
    ++count_;
}

// The view passed to the visitor is good only during that call: the streaming path reuses one
// buffer, and the sorted path's strings go when this returns.
void ProjectNames::Each(const std::function<void(std::string_view name)>& visit) {
    NameReader reader(scratch_, names_);
    std::string name;
    if (inOrder_) {
        while (reader.Next(name)) visit(name);
        return;
    }
    std::vector<std::string> sorted;
    sorted.reserve(count_);
    while (reader.Next(name)) sorted.push_back(name);
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return text::CompareOrdinal(a, b) < 0; });
    // unique drops only neighbouring repeats, so it has to follow the sort.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const std::string& each : sorted) visit(each);
}

std::vector<std::string> ProjectNames::List() {
    std::vector<std::string> list;
    Each([&list](std::string_view name) { list.emplace_back(name); });
    return list;
}

std::optional<ProjectNames> ReadableProjects::Read(Shell& shell, std::string_view server,
                                                   std::string_view loginCommand, const ApiKey& key,
                                                   std::shared_ptr<http::TlsCheck> authority,
                                                   const contracts::WhoAmI* whoAmI) {
    if (whoAmI == nullptr) return ProjectNames();
    // A platform administrator's names may be many: they are put aside in the temporary folder.
    ProjectNames names(whoAmI->platformAdmin
                           ? std::optional<std::string>(files::TemporaryFolder(shell.Variable("TMPDIR")))
                           : std::nullopt);
    // Answered from the record alone, without a request. Grants that name no project are skipped,
    // and grants in any order are fine because Each sorts when needed.
    if (!whoAmI->platformAdmin) {
        for (const auto& grant : contracts::Present(whoAmI->grants)) {
            if (grant.project) names.Add(*grant.project);
        }
        return names;
    }
    DuvranClient client(
        Invocation::ClientOptions(shell, server, key.Reveal(), loginCommand, std::move(authority)));
    // Row by row, so that a hub of many projects costs one page and the names. Each is named as
    // identity names a project: its id, else its name.
    static const RecordShape kProject = RecordShape::Of("project", {});
    try {
        const ApiResponse reply = Pages::EachRow(
            client, Routes::kProjects, animation::SteadyWaitClock::Instance(), shell.Stop(),
            [&names](json::Value& row) {
                const auto project = contracts::DuvranJson::Read<contracts::Document<json::Value>>(
                    std::move(row), contracts::DuvranJson::Lenient);
                // A row that gives no name is passed over, so no empty entry reaches the listing.
                if (std::string name = kProject.NameOf(project); !name.empty()) names.Add(name);
            });
        // A failure on a later page also discards the names already gathered, so a partial list is
        // never returned.
        if (!reply.Ok()) return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    } catch (const files::FileError&) {
        return std::nullopt;  // the scratch file refused the names: no hint rather than half of one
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
    // List copies each name, so the result outlives the store.
    return names->List();
}

}  // namespace duvran::cli
