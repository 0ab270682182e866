// "config.yaml" in the configuration folder: the stored contexts in file order and the name of the
// current one. Names are matched exactly everywhere; nothing is saved until Write.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/context/ConfigFiles.h"
#include "cli/context/StoredContext.h"

namespace duvran::cli {

class ContextFile {
  public:
    static constexpr std::string_view kFileName = ConfigFiles::kContexts;

    std::vector<StoredContext> Contexts;
    std::optional<std::string> Current;

    // A missing or empty file, a root that isn't a mapping and items without a name or a server
    // read as nothing; values that aren't texts as absent. An unreadable file throws the file's
    // refusal (CliException, exit 8), malformed YAML a YamlError. A long reading ends on `stop`
    // (OperationCancelled).
    static ContextFile Read(const std::string& configurationDirectory, std::stop_token stop = {});
    // The YAML text read as Read reads the file.
    static ContextFile Parse(std::string_view text);
    // Creates the folder (owner-only) when missing and replaces the file whole, holding the
    // folder's lock. Throws files::FileError; a `stop` requested before the new file takes the old
    // one's place leaves the old one (OperationCancelled).
    void Write(const std::string& configurationDirectory, const std::stop_token& stop = {}) const;
    // How a command saves its change: holding the folder's lock, reads the file as it is now, makes
    // the change to that, writes it, and keeps the result here. So a change another run saved since
    // this one read the file is kept. The read and the write end on `stop`, so a Ctrl+C at any
    // point before the file is replaced means nothing changed. Throws what Read and Write throw.
    void Change(const std::string& configurationDirectory, const std::stop_token& stop,
                const std::function<void(ContextFile&)>& change);
    // The same for a command: in the run's configuration folder, ended by the run's stop.
    void Change(Shell& shell, const std::function<void(ContextFile&)>& change);
    // The file's text: "current" when set, then "contexts" (an empty list as "[]").
    std::string Text() const;

    // The first context of that name; with no name, the current one. None when there is none.
    const StoredContext* Find(std::optional<std::string_view> name) const;
    // Replaces the first context of the same name where it stands, else appends it; the current
    // context stays.
    void Put(StoredContext context);
    // Removes every context of that name. When the current one went, the first remaining context
    // becomes current, or none.
    bool Remove(std::string_view name);
};

}  // namespace duvran::cli
