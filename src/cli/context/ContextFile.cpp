/*
 * Keeps the list of contexts and the name of the current one in memory, and turns them into YAML
 * and back. Reading goes from the file through FromRoot into a ContextFile; writing goes through
 * Text to a replacement of the whole file. Change joins the two under the configuration lock, so
 * an edit is made to what the file holds at that moment, not to an older copy. A member that
 * FromRoot reads has to be written by Text as well, or the next change drops it.
 */
#include "cli/context/ContextFile.h"

#include <algorithm>

#include "cli/base/Cancellation.h"
#include "cli/base/Yaml.h"
#include "cli/base/YamlText.h"
#include "cli/context/ConfigFiles.h"
#include "cli/context/ConfigLock.h"

namespace duvran::cli {

namespace {

// Contexts looked at between two looks at the stop.
constexpr std::size_t kContextsBetweenStopChecks = 1024;

// Lenient about shape: a missing document, a root that isn't a mapping or contexts that aren't a
// list give what could be read so far, without an error.
ContextFile FromRoot(const std::optional<json::Value>& root, const std::stop_token& stop = {}) {
    ContextFile file;
    if (!root || !root->IsObject()) return file;
    file.Current = ConfigFiles::Text(*root, "current");
    const json::Value* contexts = root->AsObject().Find("contexts");
    if (contexts == nullptr || !contexts->IsArray()) return file;
    std::size_t taken = 0;
    for (const json::Value& item : contexts->AsArray()) {
        // The first look at the stop comes at the 1024th entry, so a list of 1023 or fewer is read
        // without one.
        if (++taken % kContextsBetweenStopChecks == 0) ThrowIfCancelled(stop);
        auto name = ConfigFiles::Text(item, "name");
        auto server = ConfigFiles::Text(item, "server");
        // Name and server are required. An entry where either is missing, empty or not a text is
        // skipped, and the others are still read.
        if (!name || !server) continue;
        file.Contexts.push_back(StoredContext{
            std::move(*name), std::move(*server), ConfigFiles::Text(item, "project"),
            ConfigFiles::Text(item, "environment"), ConfigFiles::Text(item, "authorityFingerprint")});
    }
    return file;
}

// An absent value leaves its member out altogether, which FromRoot reads back as none.
void SetWhenPresent(json::Value::Object& object, std::string name, const std::optional<std::string>& value) {
    if (value) object.Append(std::move(name), json::Value::String(*value));
}

}  // namespace

ContextFile ContextFile::Read(const std::string& configurationDirectory, std::stop_token stop) {
    return FromRoot(ConfigFiles::Read(configurationDirectory, kFileName, stop), stop);
}

ContextFile ContextFile::Parse(std::string_view text) {
    return FromRoot(Yaml::ParseOne(text));
}

// Takes the lock itself for callers that only write. Inside Change the same thread already holds
// it, and the lock just counts one deeper.
void ContextFile::Write(const std::string& configurationDirectory, const std::stop_token& stop) const {
    ConfigLock lock(configurationDirectory);
    ConfigFiles::Replace(configurationDirectory, kFileName, Text(), 0644, stop);
}

// The edit is applied to a fresh reading, so changes made only in this object are discarded. This
// object takes the new state after the write has succeeded; if reading, editing or writing throws,
// it stays as it was.
void ContextFile::Change(const std::string& configurationDirectory, const std::stop_token& stop,
                         const std::function<void(ContextFile&)>& change) {
    ConfigLock lock(configurationDirectory);
    ContextFile now = Read(configurationDirectory, stop);
    change(now);
    now.Write(configurationDirectory, stop);
    *this = std::move(now);
}

void ContextFile::Change(Shell& shell, const std::function<void(ContextFile&)>& change) {
    // Held before the point, so that a run a test holds there holds the lock as the change does.
    ConfigLock lock(shell.ConfigDirectory);
    if (shell.HoldAt) shell.HoldAt("saving config.yaml");
    // Takes the lock again, and Write once more: it is held three deep while the file is replaced,
    // and let go when the outermost hold ends.
    Change(shell.ConfigDirectory, shell.Stop(), change);
}

std::string ContextFile::Text() const {
    json::Value::Object root;
    SetWhenPresent(root, "current", Current);
    json::Value::Array contexts;
    contexts.reserve(Contexts.size());
    for (const StoredContext& context : Contexts) {
        json::Value::Object item;
        item.Append("name", json::Value::String(context.Name));
        item.Append("server", json::Value::String(context.Server));
        SetWhenPresent(item, "project", context.Project);
        SetWhenPresent(item, "environment", context.Environment);
        SetWhenPresent(item, "authorityFingerprint", context.AuthorityFingerprint);
        contexts.emplace_back(std::move(item));
    }
    root.Append("contexts", json::Value(std::move(contexts)));
    return YamlText::Write(json::Value(std::move(root)));
}

// Without a name it looks up the current context. Null means that no current is set or that no
// context has the name. The pointer leads into Contexts, so Put and Remove can invalidate it.
const StoredContext* ContextFile::Find(std::optional<std::string_view> name) const {
    if (!name) {
        if (!Current) return nullptr;
        name = *Current;
    }
    auto found = std::find_if(Contexts.begin(), Contexts.end(),
                              [&](const StoredContext& context) { return context.Name == *name; });
    return found == Contexts.end() ? nullptr : &*found;
}

// Replaces the context of the same name in its place, which keeps the order of the list, or
// appends a new one. Current is left alone.
void ContextFile::Put(StoredContext context) {
    auto found = std::find_if(Contexts.begin(), Contexts.end(),
                              [&](const StoredContext& each) { return each.Name == context.Name; });
    if (found != Contexts.end()) {
        *found = std::move(context);
    } else {
        Contexts.push_back(std::move(context));
    }
}

// Returns false when nothing had the name. The name must not be a view into Contexts, whose
// strings move during the erase.
bool ContextFile::Remove(std::string_view name) {
    const auto removed =
        std::erase_if(Contexts, [&](const StoredContext& each) { return each.Name == name; });
    if (removed == 0) return false;
    // Removing the current context makes the first one left current: with a, b and c and b
    // current, removing b selects a. When none is left, Current becomes empty.
    if (Current == name) {
        Current = Contexts.empty() ? std::nullopt : std::optional<std::string>(Contexts.front().Name);
    }
    return true;
}

}  // namespace duvran::cli
