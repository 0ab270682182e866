/*
 * Checks an apply set before it is sent and gathers what it finds as findings with a file, a line
 * and a severity. Checks::Run goes through the documents first and then the integrations, and the
 * checks append to one shared list, so a single run reports many faults. A document and an
 * integration's manifest meet in Spec, which holds the rules for the fields both can have. Lines
 * are found by looking a key up in the text and adding the lines before it, so the text passed
 * along must be the one the values were parsed from.
 */
#include "cli/documents/Checks.h"

#include <algorithm>
#include <limits>
#include <set>

#include "cli/base/Cancellation.h"
#include "cli/base/Yaml.h"
#include "cli/documents/ForwardingChecks.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/documents/ValueRefusals.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "contracts/sources/DependencyGrammar.h"
#include "contracts/sources/KameletDocuments.h"
#include "contracts/sources/PlaceholderGrammar.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DocumentNames;

// Accepts null and non-objects, so calls can be nested: MemberOf(MemberOf(node, "spec"), "yaml")
// is null when either step is missing.
const json::Value* MemberOf(const json::Value* node, std::string_view key) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    return node->AsObject().Find(key);
}

// A member's text as the checks quote it: a string as it is, another value as its JSON, nothing
// for null or a missing member.
std::string TextOf(const json::Value* value) {
    if (value == nullptr || value->IsNull() || value->IsUndefined()) return {};
    if (value->IsString()) return value->AsString();
    return json::Write(*value);
}

// Callers add in 64 bits and narrow here: 2147483647 + 1 becomes 2147483647 instead of a negative
// line. Only the upper end is held.
std::int32_t Saturated(std::int64_t line) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(line, std::numeric_limits<std::int32_t>::max()));
}

bool IsKnownKind(std::string_view kind) {
    return contracts::ConfigurationKinds::IsKnown(kind);
}

void Add(std::vector<Finding>& findings, std::optional<Finding> finding) {
    if (finding) findings.push_back(std::move(*finding));
}

}  // namespace

CheckReport Checks::Run(const ApplySet& set, std::optional<std::string_view> environment,
                        const DocumentSchemas& schemas, const std::vector<IntegrationFiles>& integrations,
                        std::stop_token stop) {
    CheckReport report;
    // Bound to the report's own list, so whatever the checks below append is already in the
    // result.
    std::vector<Finding>& findings = report.Findings;
    for (const YamlDocument& document : set.Documents) {
        ThrowIfCancelled(stop);
        // A Camel kamelet file gets this one finding. The other checks would only add complaints
        // about an apiVersion and a kind that belong to another format.
        if (std::optional<Finding> kamelet = CamelKamelet(document)) {
            findings.push_back(std::move(*kamelet));
            continue;
        }
        Document(document, environment, findings);
        std::vector<Finding> faults = schemas.Check(document);
        std::move(faults.begin(), faults.end(), std::back_inserter(findings));
    }
    for (const IntegrationFiles& files : integrations) {
        ThrowIfCancelled(stop);
        const IntegrationSource& source = *files.Source;
        Integration(source, findings);
        if (source.Manifest) {
            const std::string manifest = ManifestPath(source);
            // Without the manifest's text the lookups run on an empty one; the findings themselves
            // are still made.
            const std::string_view text = source.ManifestText ? std::string_view(*source.ManifestText) : "";
            // Spec reads members, so it needs a mapping. The schema check runs for any manifest
            // and sees other shapes as well.
            if (source.Manifest->IsObject())
                Spec("integration", manifest, 0, text, *source.Manifest, findings);
            std::vector<Finding> faults = schemas.CheckManifest(manifest, text, *source.Manifest);
            std::move(faults.begin(), faults.end(), std::back_inserter(findings));
        }
        files.Check(findings);
        UnreadableYaml(files, findings);
        LauncherSettings(source, files.CamelVersion, findings);
    }
    return report;
}

// Matches the kind "Kamelet" with a capital, not "kamelet", which is this program's own kind. The
// apiVersion must also start with the Camel group: "camel.apache.org/v1" matches, "duvran/v1"
// doesn't. Anything else returns nothing and goes through the ordinary checks.
std::optional<Finding> Checks::CamelKamelet(const YamlDocument& document) {
    if (document.Kind() != "Kamelet") return std::nullopt;
    const std::optional<std::string> apiVersion = document.Member("apiVersion");
    if (!apiVersion || !apiVersion->starts_with("camel.apache.org/")) return std::nullopt;
    return Refused(
        document, "apiVersion",
        "'" + std::string(contracts::CamelSourceFiles::FileName(document.File)) +
            "' is a Camel kamelet file. Put its text in spec.yaml of a document of kind kamelet and run "
            "the command again.");
}

// Apart from a document that isn't a mapping, no fault ends the method: the header fields are
// judged independently, so one run can refuse apiVersion, kind and name together.
void Checks::Document(const YamlDocument& document, std::optional<std::string_view> environment,
                      std::vector<Finding>& findings) {
    if (!document.Node) {
        findings.push_back(Refused(document, "apiVersion",
                                   "the document isn't a mapping of apiVersion, kind, metadata and spec."));
        return;
    }
    const json::Value* node = document.Node.get();

    // Read through TextOf so that a value that isn't a string can be quoted: apiVersion: 1 is
    // refused as '1'. Null and an empty string both come out empty and are reported as missing.
    const std::string apiVersion = TextOf(MemberOf(node, "apiVersion"));
    if (apiVersion != "duvran/v1") {
        findings.push_back(Refused(document, "apiVersion",
                                   apiVersion.empty()
                                       ? "apiVersion is missing. Set it to 'duvran/v1'."
                                       : "apiVersion is '" + apiVersion + "'. Set it to 'duvran/v1'."));
    }

    // A missing kind goes on as "", so the comparisons below need no test for it.
    const std::string kind = document.Kind().value_or("");
    if (!IsKnownKind(kind))
        findings.push_back(Refused(document, "kind", contracts::ConfigurationKinds::Unknown(kind)));

    // Kinds without a name skip Name altogether, including its kamelet checks.
    if (!contracts::ConfigurationKinds::IsUnnamed(kind)) {
        if (const std::optional<std::string> name = document.Name()) {
            Name(document, *name, findings);
        } else {
            findings.push_back(Refused(document, "metadata", "metadata.name is required."));
        }
    }

    if (const std::optional<std::string> project = document.Project();
        project && !DocumentNames::IsValid(*project))
        findings.push_back(Refused(document, "project", DocumentNames::Refusal(*project)));

    // metadata.integration is looked at for value kinds only; on another kind it passes here
    // without a finding.
    if (IsValue(kind)) {
        if (const std::optional<std::string> integration = document.Integration();
            integration && !DocumentNames::IsValid(*integration)) {
            findings.push_back(Refused(document, "integration:", DocumentNames::Refusal(*integration)));
        }
    }

    // A clash needs both sides: a document for 'test' is refused when the command runs for 'prod',
    // but passes when the command has no environment or an empty one.
    if (const std::optional<std::string> named = document.Environment();
        named && environment && !environment->empty() && *named != *environment) {
        findings.push_back(Refused(document, "environment",
                                   "metadata.environment is '" + *named +
                                       "', but the command's environment is '" + std::string(*environment) +
                                       "'. Change one of them."));
    }

    // A spec of another shape is left to the schema check that Run makes on the same document.
    if (const json::Value* spec = MemberOf(node, "spec"); spec != nullptr && spec->IsObject())
        Spec(kind, document.File, document.LinesBefore, document.Text, *spec, findings);

    // Runs even if the spec had findings, and adds its own to them.
    if (kind == "telemetry-forwarding") {
        std::vector<Finding> forwarding = ForwardingChecks::Of(document);
        std::move(forwarding.begin(), forwarding.end(), std::back_inserter(findings));
    }
}

// Called with a name that is present but may be empty; NameRefusal handles the empty one. For a
// kamelet it also looks at spec.yaml, whatever the outcome for the name.
void Checks::Name(const YamlDocument& document, std::string_view name, std::vector<Finding>& findings) {
    const std::string kind = document.Kind().value_or("");
    if (std::optional<std::string> refusal = NameRefusal(kind, name)) {
        findings.push_back(Refused(document, "name", std::move(*refusal)));
    } else if (kind == "kamelet") {
        // Compared with the platform's names only when its form is right, so a name gets one
        // refusal at most. Project "orders" and name "my-sink" are passed as "orders/my-sink"
        // together with the bare name.
        const std::optional<std::string> project = document.Project();
        const std::string qualified = project ? *project + "/" + std::string(name) : std::string(name);
        if (std::optional<std::string> platform =
                contracts::KameletDocuments::PlatformNameRefusal(qualified, name))
            findings.push_back(Refused(document, "name", std::move(*platform)));
    }
    if (kind == "kamelet") {
        const json::Value* yaml = MemberOf(MemberOf(document.Node.get(), "spec"), "yaml");
        // A missing spec.yaml or one that isn't a string is passed over here.
        if (yaml != nullptr && yaml->IsString() &&
            contracts::KameletDocuments::IsEmptyToCamel(yaml->AsString()))
            findings.push_back(
                Refused(document, "yaml:", contracts::KameletDocuments::EmptyRefusal("spec.yaml")));
    }
}

// Picks the naming rule by kind and returns nothing when the name fits. The empty name comes first
// because it is refused for all kinds, also for "member", where any other text is accepted.
std::optional<std::string> Checks::NameRefusal(std::string_view kind, std::string_view name) {
    if (name.empty()) return "metadata.name is required.";
    if (kind == "member") return std::nullopt;
    if (IsValue(kind)) {
        if (contracts::ContractPatterns::IsName(name)) return std::nullopt;
        return contracts::PlaceholderGrammar::NameRefusal(name);
    }
    if (kind == "kamelet") {
        if (contracts::ContractPatterns::IsKameletName(name)) return std::nullopt;
        return DocumentNames::KameletNameRefusal(name);
    }
    if (kind == "api-version" || kind == "api-deployment") {
        if (DocumentNames::IsApiVersionName(name)) return std::nullopt;
        return DocumentNames::ApiVersionNameRefusal(name);
    }
    // The remaining kinds share one rule; "environment" differs in the wording of the refusal, not
    // in what it accepts.
    if (DocumentNames::IsValid(name)) return std::nullopt;
    return kind == "environment" ? DocumentNames::EnvironmentRefusal(name) : DocumentNames::Refusal(name);
}

// `file`, `linesBefore` and `text` serve only to place the findings. A manifest passes 0 lines and
// the kind "integration"; a document passes the lines that precede it in its file.
void Checks::Spec(std::string_view kind, std::string_view file, std::int32_t linesBefore,
                  std::string_view text, const json::Value& spec, std::vector<Finding>& findings) {
    auto at = [&](std::string_view key, std::string message) {
        findings.push_back(At(file, linesBefore, text, key, FindingSeverity::Refusal, std::move(message)));
    };
    // Versions that aren't strings, such as an unquoted 1.0 parsed as a number, aren't judged
    // here.
    if (const json::Value* version = MemberOf(&spec, "version"); version != nullptr && version->IsString()) {
        if (std::optional<std::string> refusal = SpecVersions::Refusal(kind, version->AsString()))
            at("version", std::move(*refusal));
    }
    if (kind == "integration") {
        const json::Value* requirements = MemberOf(&spec, "requirements");
        // A null, as an empty "requirements:" gives, counts as left out.
        if (requirements != nullptr && !requirements->IsObject() && !requirements->IsNull())
            at("requirements", "spec.requirements must be a map, such as { os: linux, region: fi }.");
    }
    // An empty string passes like a missing runtime; the comparison is exact, so "Camel-Main" is
    // refused.
    if (const json::Value* runtime = MemberOf(&spec, "runtime"); runtime != nullptr && runtime->IsString() &&
                                                                 !runtime->AsString().empty() &&
                                                                 runtime->AsString() != "camel-main") {
        at("runtime",
           "runtime '" + runtime->AsString() + "' isn't supported. Set it to 'camel-main' or leave it out.");
    }
    if (const json::Value* dependencies = MemberOf(&spec, "dependencies");
        dependencies != nullptr && dependencies->IsArray()) {
        for (const json::Value& element : dependencies->AsArray()) {
            const std::string entry = TextOf(&element);
            const std::int32_t line =
                Saturated(static_cast<std::int64_t>(linesBefore) + LauncherKeys::LineIn(text, entry));
            // An entry that reads well yields no finding, and Add then leaves the list as it is.
            // Elements that aren't strings are read as their JSON text.
            Add(findings,
                Finding::Of(contracts::DependencyGrammar::Read(entry, "integration.yaml", std::nullopt),
                            std::string(file), line));
        }
    }
}

void Checks::Integration(const IntegrationSource& source, std::vector<Finding>& findings) {
    const std::string manifest = ManifestPath(source);
    const std::string_view text = source.ManifestText ? std::string_view(*source.ManifestText) : "";
    // A declared name is blamed on its line in the manifest. A name that wasn't declared has no
    // line to point to, so that finding carries the integration's path and no line number.
    if (source.DeclaredName) {
        if (!DocumentNames::IsValid(*source.DeclaredName)) {
            findings.push_back(At(manifest, 0, text, "name:", FindingSeverity::Refusal,
                                  DocumentNames::Refusal(*source.DeclaredName)));
        }
    } else if (!DocumentNames::IsValid(source.Name)) {
        findings.push_back(Finding{source.Path, DocumentNames::Refusal(source.Name), std::nullopt,
                                   FindingSeverity::Refusal, std::nullopt});
    }
    if (source.ReadsNothing()) {
        findings.push_back(
            Finding{manifest,
                    "no integration fields found. Write them at the top level, such as version: 1.0.0, "
                    "or use a document of kind integration.",
                    std::nullopt, FindingSeverity::Refusal, 1});
    }
}

// Looks for syntax errors in YAML routes and in kamelet files. A broken file the integration
// depends on is refused, while a broken kamelet nobody uses only gets a warning.
void Checks::UnreadableYaml(const IntegrationFiles& files, std::vector<Finding>& findings) {
    std::set<std::string_view> used;
    const auto& reached = files.Reached();
    for (const KameletFile& kamelet : KameletPrecedence::Held(files.Kamelets())) {
        // A file is in use when its kamelet's name is reached and Held returned that kamelet. A
        // file Held leaves out counts as unused, even if its name is reached.
        if (reached.contains(kamelet.Name)) used.insert(kamelet.Entry->File.Path);
    }
    for (const IntegrationFile& entry : files.Files) {
        const bool kamelet = entry.Role == contracts::CamelFileRole::Kamelet;
        const bool route = entry.Role == contracts::CamelFileRole::Route &&
                           contracts::CamelSourceFiles::IsYaml(entry.File.Path);
        // Routes in other formats and entries without text have nothing to parse as YAML.
        if (!(kamelet || route) || !entry.Text) continue;
        const Yaml::Problem problem = Yaml::SyntaxProblem(*entry.Text);
        if (!problem.Found) continue;
        FindingSeverity severity = FindingSeverity::Refusal;
        std::string message;
        if (route) {
            message = "Camel can't read this file as YAML: " + problem.Detail +
                      " Fix the file and run the command again.";
        } else if (used.contains(entry.File.Path)) {
            message = "Camel can't read this kamelet file as YAML: " + problem.Detail +
                      " Fix the file and run the command again.";
        } else {
            severity = FindingSeverity::Warning;
            message = "Camel can't read this kamelet file as YAML: " + problem.Detail +
                      " The integration doesn't use the kamelet. Fix the file or remove it.";
        }
        findings.push_back(
            Finding{entry.File.LocalPath, std::move(message), std::nullopt, severity, problem.Line});
    }
}

// Goes through the properties in file order and gives each at most one branch of the chain below,
// so the order of the branches decides what is said. No properties file, or one without readable
// entries, means no findings.
void Checks::LauncherSettings(const IntegrationSource& source, std::optional<std::string_view> camelVersion,
                              std::vector<Finding>& findings) {
    const SourceFile* properties = LauncherKeys::PropertiesFile(source);
    if (properties == nullptr) return;
    const std::optional<std::vector<contracts::PropertyEntry>> entries = LauncherKeys::Entries(source);
    if (!entries) return;
    const std::string_view versionKey = LauncherKeys::kCamelVersionKey;
    // Line of the last Camel version key, found beforehand so that earlier ones can name it. It
    // stays 0 without such a key, and then no branch uses it.
    std::int32_t last = 0;
    for (const contracts::PropertyEntry& entry : *entries) {
        if (entry.Key == versionKey) last = entry.Line;
    }
    const bool setsVersion = LauncherKeys::PropertiesCamelVersion(*entries).has_value();
    const std::string& file = properties->LocalPath;
    auto add = [&](FindingSeverity severity, std::int32_t line, std::string message) {
        findings.push_back(Finding{file, std::move(message), std::nullopt, severity, line});
    };
    for (const contracts::PropertyEntry& entry : *entries) {
        const std::string value(text::Trim(entry.Value));
        const std::string_view key = entry.Key;
        if (key == "camel.jbang.repos") {
            add(FindingSeverity::Refusal, entry.Line,
                "'camel.jbang.repos' isn't allowed: builds use the installation's repositories. Remove it.");
        } else if (key.starts_with("camel.jbang.maven-settings")) {
            // A prefix match, so keys that continue after "maven-settings" are covered too.
            add(FindingSeverity::Warning, entry.Line,
                "'" + std::string(key) + "' applies only to camel run on this machine, not to the build.");
        } else if (key == versionKey && entry.Line != last) {
            add(FindingSeverity::Note, entry.Line,
                "camel.jbang.camel-version=" + value + " isn't used: line " + std::to_string(last) +
                    " sets it again.");
        } else if (std::optional<std::string> range = LauncherKeys::RangeRefusal(entry)) {
            // Ahead of the note on the version, so a refused value isn't also announced as the one
            // that will be used.
            add(FindingSeverity::Refusal, entry.Line, std::move(*range));
        } else if (key == versionKey && setsVersion) {
            // The last key says what the run and the build take from it, as they read it: an empty
            // value sets nothing and overrides nothing, so it has no finding.
            add(FindingSeverity::Note, entry.Line,
                "camel.jbang.camel-version=" + value +
                    " sets the Camel version for camel run and for deployments.");
            const std::optional<std::string> declared = LauncherKeys::ManifestCamelVersion(source);
            // Compared as text: "4.8" and "4.8.0" count as different. Equal values leave just the
            // note.
            if (declared && *declared != value) {
                add(FindingSeverity::Warning, entry.Line,
                    "camel.jbang.camel-version=" + value + " overrides camelVersion \"" + *declared +
                        "\" in integration.yaml. Remove one of them.");
            }
        } else if (key == "camel.jbang.classpathFiles") {
            add(FindingSeverity::Note, entry.Line,
                "camel.jbang.classpathFiles=" + value + " applies to camel run only.");
        } else if (key == "camel.jbang.download") {
            add(FindingSeverity::Note, entry.Line,
                "camel.jbang.download=" + value + " applies to camel run on this machine only.");
        } else if (key == "camel.jbang.kameletsVersion") {
            add(FindingSeverity::Note, entry.Line,
                "camel.jbang.kameletsVersion=" + value + " applies to camel run on this machine only.");
        } else if (std::find(LauncherKeys::DependencyKeys.begin(), LauncherKeys::DependencyKeys.end(), key) !=
                   LauncherKeys::DependencyKeys.end()) {
            // The origin names the file and line for the grammar's own message, as in
            // "application.properties:12"; the finding's position is passed separately.
            const std::string origin = "application.properties:" + std::to_string(entry.Line);
            std::string_view rest = entry.Value;
            while (true) {
                const std::size_t comma = rest.find(',');
                // Takes "a, , b" apart into "a" and "b": the blanks are trimmed and the empty
                // middle part is skipped. Without a comma, substr takes all that is left.
                const std::string_view dependency = text::Trim(rest.substr(0, comma));
                if (!dependency.empty()) {
                    Add(findings,
                        Finding::Of(contracts::DependencyGrammar::Read(dependency, origin, camelVersion),
                                    file, entry.Line));
                }
                // Must come before the next step: npos + 1 wraps to 0, so nothing would be removed
                // and the loop would never end.
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }
}

Finding Checks::Refused(const YamlDocument& document, std::string_view key, std::string message) {
    return At(document.File, document.LinesBefore, document.Text, key, FindingSeverity::Refusal,
              std::move(message));
}

// Adds the line of `key` within `text` to the lines before that text, in 64 bits so that the sum
// can't overflow before Saturated narrows it.
Finding Checks::At(std::string_view file, std::int32_t linesBefore, std::string_view text,
                   std::string_view key, FindingSeverity severity, std::string message) {
    const std::int32_t line =
        Saturated(static_cast<std::int64_t>(linesBefore) + LauncherKeys::LineIn(text, key));
    return Finding{std::string(file), std::move(message), std::nullopt, severity, line};
}

// An empty directory gives the bare file name rather than "/integration.yaml", which would point
// at the root. A trailing slash isn't doubled: "flows/" and "flows" both give
// "flows/integration.yaml".
std::string Checks::ManifestPath(const IntegrationSource& source) {
    if (source.Directory.empty()) return "integration.yaml";
    if (source.Directory.ends_with('/')) return source.Directory + "integration.yaml";
    return source.Directory + "/integration.yaml";
}

}  // namespace duvran::cli
