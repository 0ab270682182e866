/*
 * Walks the flattened entries of a configuration tree and appends one refusal for each setting
 * that breaks a rule. One pass looks for ports the platform holds, the other for file paths
 * outside the forwarder's folder. Both work on entries that have text and a path of at least three
 * steps: section, component and key. Addresses and paths are judged as text alone, with no name
 * lookup and no look at the disk.
 */
#include "contracts/collector/CollectorAddressRules.h"

#include <algorithm>
#include <vector>

#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {
namespace {

// An address such as ":8888" leaves an empty host, which is why "" is in the list beside the
// wildcard and loopback names.
bool IsAnyHost(std::string_view host) {
    return std::any_of(CollectorAddressRules::AnyHosts.begin(), CollectorAddressRules::AnyHosts.end(),
                       [&](std::string_view any) { return text::EqualsIgnoreCase(host, any); });
}

bool IsReservedPort(std::int64_t port) {
    return std::find(CollectorAddressRules::ReservedPorts.begin(), CollectorAddressRules::ReservedPorts.end(), port) !=
           CollectorAddressRules::ReservedPorts.end();
}

std::string PortRefusal(const CollectorEntry& entry, std::int64_t port) {
    return entry.path[0] + "." + entry.path[1] + " can't listen on port " + std::to_string(port) +
           ": the platform uses it. Choose another port.";
}

// The fix for a path the forwarder can't write, by section, component type and key path; none
// when the entry is not a path these rules test.
std::optional<std::string> PathFix(const CollectorEntry& entry) {
    // Joins the steps below the component with dots: extensions, file_storage, compaction,
    // directory gives "compaction.directory".
    std::string keyPath;
    for (std::size_t i = 2; i < entry.path.size(); ++i) keyPath += (i > 2 ? "." : "") + entry.path[i];
    std::string_view type = CollectorRules::TypeOf(entry.path[1]);
    if (entry.path[0] == "exporters" && type == "file" && keyPath == "path") return "Set path to a file under /var/lib/otelcol/.";
    if (entry.path[0] == "extensions" && type == "file_storage" && (keyPath == "directory" || keyPath == "compaction.directory"))
        return "Leave out " + keyPath + ", or use a folder under /var/lib/otelcol/.";
    return std::nullopt;
}

}  // namespace

std::optional<CollectorAddressRules::Address> CollectorAddressRules::ReadAddress(std::string_view text) {
    std::string_view rest = text::Trim(text);
    if (std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // The last colon divides host and port, because an IPv6 host has colons of its own:
    // "[::]:14317" gives "[::]", then "::" without its brackets, and 14317.
    std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
    while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
    std::optional<std::int64_t> port = text::ParseInt64(rest.substr(colon + 1), false);
    if (!port) return std::nullopt;
    return Address{std::string(host), *port};
}

// Resolves "." and ".." and doubled slashes by text, without following symbolic links.
// "/var/lib/otelcol/../x" becomes "/var/lib/x" and is refused; a relative path is refused at once.
bool CollectorAddressRules::IsWritable(std::string_view path) {
    if (!path.starts_with('/')) return false;
    std::vector<std::string_view> segments;
    for (std::size_t at = 1; at <= path.size();) {
        std::size_t slash = std::min(path.find('/', at), path.size());
        std::string_view segment = path.substr(at, slash - at);
        if (segment == "..") {
            // A ".." at the root stays at the root.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string resolved;
    for (std::string_view segment : segments) (resolved += '/') += segment;
    // The slash after the root keeps out neighbours that merely begin alike, such as
    // "/var/lib/otelcol2".
    return resolved == kWritableRoot || resolved.starts_with(std::string(kWritableRoot) + "/");
}

void CollectorAddressRules::ReservedPortRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    for (const CollectorEntry& entry : tree.Entries()) {
        const std::string* value = entry.Text();
        if (entry.path.size() < 3 || value == nullptr ||
            std::find(PortSections.begin(), PortSections.end(), entry.path[0]) == PortSections.end())
            continue;
        // Only the last key counts, so an endpoint is found at whatever depth the component nests
        // it.
        const std::string& last = entry.path.back();
        if (std::find(AddressKeys.begin(), AddressKeys.end(), last) != AddressKeys.end()) {
            std::optional<Address> address = ReadAddress(*value);
            if (address && IsAnyHost(address->host) && IsReservedPort(address->port))
                out.push_back({entry.node->start.line, PortRefusal(entry, address->port)});
        } else if (last == "port") {
            std::optional<std::int64_t> port = text::ParseInt64(*value, false);
            if (!port || !IsReservedPort(*port)) continue;
            // A bare port says nothing of the interface, so the key "host" beside it is looked up
            // by swapping the last step of the path. Without text there, no refusal is made.
            std::vector<std::string> hostPath = entry.path;
            hostPath.back() = "host";
            const CollectorEntry* host = tree.At(hostPath);
            const std::string* hostText = host == nullptr ? nullptr : host->Text();
            if (hostText != nullptr && IsAnyHost(*hostText)) out.push_back({entry.node->start.line, PortRefusal(entry, *port)});
        }
    }
}

void CollectorAddressRules::WritablePathRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    for (const CollectorEntry& entry : tree.Entries()) {
        const std::string* value = entry.Text();
        if (entry.path.size() < 3 || value == nullptr || value->empty()) continue;
        std::optional<std::string> fix = PathFix(entry);
        // PathFix also decides whether the entry is a path at all; other settings have no fix and
        // pass.
        if (!fix || IsWritable(*value)) continue;
        out.push_back({entry.node->start.line, entry.path[0] + "." + entry.path[1] + " can't write to '" + *value +
                                                   "': the forwarder writes only under /var/lib/otelcol/. " + *fix});
    }
}

}  // namespace duvran::contracts
