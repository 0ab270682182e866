/*
 * Loads the files of an integration directory with their texts and roles, then answers questions
 * about them and gathers findings. Read fills the public members; Kamelets, Reached and
 * DefinedLocally work from those, and Check joins their results in one pass over the files.
 * Kamelet entries are pointers into Files, so that vector must not grow or be replaced while they
 * are in use. Which kamelet file holds for a name is settled before reachability is applied, so a
 * file that loses to another isn't checked as a kamelet.
 */
#include "cli/documents/IntegrationFiles.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "cli/base/Yaml.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/documents/SourceTexts.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/DependencyGrammar.h"
#include "contracts/sources/KameletDocuments.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "contracts/sources/PropertiesText.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::CamelFileRole;
using contracts::CamelSourceFiles;

constexpr std::string_view kPropertiesFile = "application.properties";
constexpr std::string_view kNotAJar =
    "not a jar archive, such as a Git LFS pointer. If a route needs a class from it, replace it with the "
    "library.";

bool Ordinal(std::string_view a, std::string_view b) {
    return text::CompareOrdinal(a, b) < 0;
}

// Whether `a` holds over `b` when both define one kamelet.
bool HoldsOver(const KameletFile& a, const KameletFile& b) {
    // The folder outweighs depth: kamelets/a/b/x.kamelet.yaml holds over x.kamelet.yaml, although
    // it has more slashes. Depth decides only when both or neither are under kamelets/, and the
    // ordinal comparison settles what is left, so the result doesn't depend on the order of the
    // files.
    const std::string& pathA = a.Entry->File.Path;
    const std::string& pathB = b.Entry->File.Path;
    const bool underA = pathA.starts_with("kamelets/");
    const bool underB = pathB.starts_with("kamelets/");
    if (underA != underB) return underA;
    const auto depthA = std::count(pathA.begin(), pathA.end(), '/');
    const auto depthB = std::count(pathB.begin(), pathB.end(), '/');
    if (depthA != depthB) return depthA < depthB;
    return Ordinal(pathA, pathB);
}

Finding At(const IntegrationFile& entry, FindingSeverity severity, std::string message,
           std::optional<std::int32_t> line = 1) {
    return Finding{entry.File.LocalPath, std::move(message), std::nullopt, severity, line};
}

// The //DEPS lines of a source, each reading that says something a finding at its line.
void CheckDependencyLines(const IntegrationFile& entry, const std::optional<std::string>& camelVersion,
                          std::vector<Finding>& findings) {
    // The caller must have made sure that the entry has a text.
    const std::string& text = *entry.Text;
    std::int64_t number = 1;
    // The bound includes the size so that a last line without a line break is read too. For
    // "a\nb", of size 3, the second round ends at 3 and sets the position to 4, which stops the
    // loop. The count goes up in the loop header, so skipped lines are counted as well.
    for (std::size_t at = 0; at <= text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line.find("//DEPS") == std::string_view::npos) continue;
        // Files with Windows line ends leave a carriage return here, which would otherwise reach
        // the dependency reader as part of the line.
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto lineNumber = static_cast<std::int32_t>(
            std::min<std::int64_t>(number, std::numeric_limits<std::int32_t>::max()));
        // The origin names the upload path, while the finding itself is placed at the path on the
        // disk.
        const std::string origin = entry.File.Path + ":" + std::to_string(lineNumber);
        for (const auto& reading : contracts::DependencyGrammar::ReadDepsLine(line, origin, camelVersion)) {
            if (auto finding = Finding::Of(reading, entry.File.LocalPath, lineNumber)) {
                findings.push_back(std::move(*finding));
            }
        }
    }
}

}  // namespace

std::vector<KameletFile> KameletPrecedence::Held(const std::vector<KameletFile>& kamelets) {
    std::vector<KameletFile> held;
    std::unordered_map<std::string_view, std::size_t> byName;
    for (const KameletFile& kamelet : kamelets) {
        // The map's keys are views into the names of the input list, which outlives it. The value
        // is the index the kamelet takes if it is new, so the size must be read before the push.
        auto [found, added] = byName.try_emplace(kamelet.Name, held.size());
        if (added) {
            held.push_back(kamelet);
        } else if (HoldsOver(kamelet, held[found->second])) {
            // Replacing in place keeps the position of the name's first appearance.
            held[found->second] = kamelet;
        }
    }
    return held;
}

IntegrationFiles IntegrationFiles::Read(std::shared_ptr<IntegrationSource> source) {
    IntegrationFiles files;
    files.Files.reserve(source->Files.size());
    for (const SourceFile& file : source->Files) {
        std::optional<std::string> text;
        // A file in a dot folder is never read, so its role is judged from its path and an empty
        // text.
        if (!InDotFolder(file.Path)) text = SourceTexts::TextOf(file.LocalPath, true);
        const CamelFileRole role = CamelSourceFiles::RoleOf(file.Path, text.value_or(std::string()));
        files.Files.push_back(IntegrationFile{file, std::move(text), role});
    }
    if (source->Manifest && source->Manifest->IsObject()) {
        const json::Value* kamelets = source->Manifest->AsObject().Find("kamelets");
        if (kamelets != nullptr && kamelets->IsArray()) {
            for (const json::Value& name : kamelets->AsArray()) {
                if (name.IsNull() || name.IsUndefined()) continue;
                files.DeclaredKamelets.push_back(name.IsString() ? name.AsString() : json::Write(name));
            }
        }
    }
    // The version is taken from the source before the pointer is moved away on the next line.
    files.CamelVersion = LauncherKeys::ExactCamelVersion(*source);
    files.Source = std::move(source);
    return files;
}

std::vector<KameletFile> IntegrationFiles::Kamelets() const {
    std::vector<KameletFile> kamelets;
    for (const IntegrationFile& entry : Files) {
        if (entry.Role != CamelFileRole::Kamelet) continue;
        if (auto name = CamelSourceFiles::KameletName(entry.File.Path))
            kamelets.push_back({&entry, std::move(*name)});
    }
    return kamelets;
}

const std::set<std::string, std::less<>>& IntegrationFiles::Reached() const {
    // The set is kept from the first call on, so later changes to Files or DeclaredKamelets don't
    // show in it.
    if (reached_) return *reached_;
    std::unordered_map<std::string_view, const IntegrationFile*> candidates;
    // The candidates' keys are views into the names in this list, so it has to live as long as the
    // map.
    const std::vector<KameletFile> held = KameletPrecedence::Held(Kamelets());
    for (const KameletFile& kamelet : held) {
        if (kamelet.Entry->Text) candidates.emplace(kamelet.Name, kamelet.Entry);
    }

    std::set<std::string, std::less<>> reached;
    std::vector<contracts::PlaceholderGrammar::File> scan;
    // The walk starts from the texts of routes, Java sources and the top-level
    // application.properties; kamelet texts join only once their name is reached.
    for (const IntegrationFile& entry : Files) {
        if (!entry.Text) continue;
        if (entry.Role == CamelFileRole::Route || entry.Role == CamelFileRole::Java ||
            entry.File.Path == kPropertiesFile) {
            scan.push_back({entry.File.Path, *entry.Text});
        }
    }
    // Declared kamelets count as reached from the start, even when nothing refers to them. If a
    // route refers to a and a's text refers to b, the first scan yields a, the second yields b,
    // and a third over b's text yields nothing new, which leaves the scan empty.
    std::vector<std::string> visit = DeclaredKamelets;
    while (true) {
        for (std::string& name : visit) {
            if (reached.contains(name)) continue;
            if (auto candidate = candidates.find(name); candidate != candidates.end()) {
                scan.push_back({candidate->second->File.Path, *candidate->second->Text});
            }
            // The name is kept even when no file here defines it. This must follow the lookup,
            // since the move empties the name.
            reached.insert(std::move(name));
        }
        if (scan.empty()) break;
        // Each kamelet's text joins a scan once, when its name is first reached: the walk ends.
        visit = contracts::PlaceholderGrammar::KameletReferencesOf(scan);
        // Without this the old texts would be scanned again each round and the scan would never be
        // empty, so the loop wouldn't end.
        scan.clear();
    }
    reached_ = std::move(reached);
    return *reached_;
}

std::vector<std::string> IntegrationFiles::DefinedLocally() const {
    std::vector<std::string> paths;
    for (const IntegrationFile& entry : Files) {
        // Only paths without a slash are offered, which keeps properties files in subfolders out.
        if (entry.File.Path.find('/') == std::string::npos) paths.push_back(entry.File.Path);
    }
    std::vector<std::string> files = CamelSourceFiles::PropertyFiles(paths);
    // The file counts whether or not the call above names it; a double entry does no harm, as the
    // list is only searched.
    files.emplace_back(kPropertiesFile);
    std::set<std::string, std::less<>> keys;
    for (const IntegrationFile& entry : Files) {
        if (!entry.Text || std::find(files.begin(), files.end(), entry.File.Path) == files.end()) continue;
        for (std::string& key : contracts::PropertiesText::Keys(*entry.Text)) keys.insert(std::move(key));
    }
    std::vector<std::string> defined(keys.begin(), keys.end());
    // The set removed duplicates in the order of std::string; this puts the keys in the order of
    // text::CompareOrdinal.
    std::sort(defined.begin(), defined.end(),
              [](const std::string& a, const std::string& b) { return Ordinal(a, b); });
    return defined;
}

void IntegrationFiles::Check(std::vector<Finding>& findings) const {
    const std::set<std::string, std::less<>>& reached = Reached();
    std::vector<KameletFile> checked = KameletPrecedence::Held(Kamelets());
    // Kamelets that nothing reaches are dropped, so their placeholders give no findings.
    std::erase_if(checked, [&](const KameletFile& kamelet) { return !reached.contains(kamelet.Name); });
    std::unordered_set<const IntegrationFile*> checkedEntries;
    for (const KameletFile& kamelet : checked) checkedEntries.insert(kamelet.Entry);
    // Worked out for the first route or checked kamelet and then shared, so a directory without
    // either never parses its properties files.
    std::optional<std::vector<std::string>> defined;

    for (const IntegrationFile& entry : Files) {
        const std::string& path = entry.File.Path;
        const std::string_view text = entry.Text ? std::string_view(*entry.Text) : std::string_view();
        if (entry.Role == CamelFileRole::Unloadable) {
            findings.push_back(
                At(entry, FindingSeverity::Refusal, CamelSourceFiles::UnloadableRefusal(path)));
            // An unloadable file gets this one refusal and none of the checks below.
            continue;
        }
        if (!InDotFolder(path)) {
            if (auto advisory = CamelSourceFiles::Advisory(path, text)) {
                findings.push_back(At(entry, FindingSeverity::Warning, std::move(*advisory)));
            }
        }
        // Matching by address tells the file that holds for a name from another file that defines
        // the same name.
        const bool kamelet = entry.Role == CamelFileRole::Kamelet && checkedEntries.contains(&entry);
        if (entry.Role == CamelFileRole::Route || kamelet) {
            // Only routes are held to a single YAML document here; a kamelet with several passes
            // this step.
            if (entry.Role == CamelFileRole::Route && entry.Text && CamelSourceFiles::IsYaml(path)) {
                const int count = Yaml::DocumentCount(text);
                if (count > 1) {
                    findings.push_back(At(
                        entry, FindingSeverity::Refusal,
                        CamelSourceFiles::MultipleDocumentsRefusal(path, static_cast<std::size_t>(count))));
                }
            }
            if (!defined) defined = DefinedLocally();
            // Only a kamelet has properties of its own to declare; for a route the list is empty,
            // leaving the directory's keys as the known names.
            const std::vector<std::string> declared =
                kamelet && entry.Text ? DeclaredProperties(text) : std::vector<std::string>{};
            for (auto& placeholder :
                 contracts::PlaceholderGrammar::Classify(path, text, declared, *defined)) {
                findings.push_back(
                    At(entry, placeholder.Refused ? FindingSeverity::Refusal : FindingSeverity::Warning,
                       std::move(placeholder.Message), placeholder.Line));
            }
        }
        if ((entry.Role == CamelFileRole::Route || entry.Role == CamelFileRole::Java) && entry.Text) {
            CheckDependencyLines(entry, CamelVersion, findings);
        }
        // The bytes on the disk are looked at, not the name, and the finding has no line because a
        // jar has no text lines to point at.
        if (entry.Role == CamelFileRole::Jar && !SourceTexts::IsZip(entry.File.LocalPath)) {
            findings.push_back(At(entry, FindingSeverity::Warning, std::string(kNotAJar), std::nullopt));
        }
    }

    // These warnings come after those of all files, in the order of the held kamelets, and only
    // for kamelets that are reached.
    for (const KameletFile& kamelet : checked) {
        const auto& platform = contracts::KameletDocuments::PlatformNames;
        if (std::find(platform.begin(), platform.end(), kamelet.Name) == platform.end()) continue;
        findings.push_back(At(*kamelet.Entry, FindingSeverity::Warning,
                              kamelet.Entry->File.Path + " replaces the platform's " + kamelet.Name +
                                  " for this integration."));
    }
}

bool IntegrationFiles::InDotFolder(std::string_view path) {
    for (std::size_t at = 0;;) {
        // Only parts followed by a slash count as folders, so .env at the top is not in a dot
        // folder, while a/.b/c is: the first round passes a, the second finds the dot at the start
        // of .b.
        const std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) return false;
        if (path.substr(at, 1) == ".") return true;
        at = slash + 1;
    }
}

std::vector<std::string> IntegrationFiles::DeclaredProperties(std::string_view kameletText) {
    std::optional<json::Value> document;
    try {
        document = Yaml::ParseOne(kameletText);
    } catch (const YamlError&) {
        // A kamelet that can't be parsed declares nothing, and the check goes on without ending
        // the command.
        return {};
    }
    const json::Value* node = document ? &*document : nullptr;
    for (std::string_view step : {"spec", "definition", "properties"}) {
        // Tested before each step, since the step before may have found nothing or a value that
        // isn't a mapping.
        if (node == nullptr || !node->IsObject()) return {};
        node = node->AsObject().Find(step);
    }
    if (node == nullptr || !node->IsObject()) return {};
    std::vector<std::string> names;
    // Only the names matter; a property counts as declared whatever its value is.
    for (const auto& [name, value] : node->AsObject()) names.push_back(name);
    return names;
}

}  // namespace duvran::cli
