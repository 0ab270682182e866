/*
 * Builds the in-memory picture of one integration, from a folder or a single route file, and
 * answers questions from it. Read takes the manifest first, since the name comes from it or else
 * from the folder, and then walks the files; ReadFile has no manifest and derives the name from
 * the file. Manifest, ManifestIsNotMapping, ManifestText and the manifest's entry in Files
 * describe the same bytes, so a rewrite has to refresh them all, as TryWriteDeclaredVersion does.
 * Both shapes of integration.yaml pass through Flattened, so the other methods look for top-level
 * keys only.
 */
#include "cli/documents/IntegrationSource.h"

#include <filesystem>

#include "cli/base/UserFiles.h"
#include "cli/base/Yaml.h"
#include "cli/documents/Declarations.h"
#include "cli/documents/IntegrationWalk.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/documents/LocalPaths.h"
#include "cli/documents/SourceTexts.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/SemVer.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kManifest = "integration.yaml";

// The folder part of a path as written: "" for a bare name, "/" for a file at the root.
std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

std::vector<std::string> IntegrationSource::UploadNotes() const {
    std::vector<std::string> notes;
    notes.reserve(WalkNotes.size() + 1);
    if (NameNote) notes.push_back(*NameNote);
    notes.insert(notes.end(), WalkNotes.begin(), WalkNotes.end());
    return notes;
}

// A value of another type counts as missing here, so a caller that must tell "absent" from "wrong
// type" has to look at the manifest itself, as ProjectRefusal does.
std::optional<std::string> IntegrationSource::StringMember(const std::optional<json::Value>& manifest,
                                                           std::string_view key) {
    if (!manifest || !manifest->IsObject()) return std::nullopt;
    const json::Value* value = manifest->AsObject().Find(key);
    if (value == nullptr || !value->IsString()) return std::nullopt;
    return value->AsString();
}

std::vector<contracts::FileRef> IntegrationSource::FileRefs() const {
    std::vector<contracts::FileRef> refs;
    refs.reserve(Files.size());
    for (const SourceFile& file : Files)
        refs.push_back(contracts::FileRef{file.Path, file.Sha256, file.Size, {}});
    return refs;
}

contracts::SourceListing IntegrationSource::Listing() const {
    contracts::SourceListing listing;
    listing.files = contracts::Elements(FileRefs());
    return listing;
}

bool IntegrationSource::ReadsNothing() const {
    if (ManifestIsNotMapping) return true;
    // An integration document without a spec or a metadata name or project flattens to an empty
    // mapping, so it is answered here like an empty file.
    if (!Manifest || !Manifest->IsObject() || Manifest->AsObject().empty()) return false;
    for (const auto& [key, value] : Manifest->AsObject()) {
        if (key == "name" || key == "project" || IsDeclaration(key)) return false;
    }
    return true;
}

std::shared_ptr<IntegrationSource> IntegrationSource::Read(const std::string& folder, std::stop_token stop) {
    auto source = std::make_shared<IntegrationSource>();
    source->Directory = folder;
    source->Path = LocalPaths::Full(files::CurrentDirectory(), folder);
    const std::string manifest = files::JoinPath(source->Path, kManifest);
    if (files::IsFile(manifest)) {
        std::string text = UserFiles::ReadRegularText(manifest, std::nullopt, stop);
        // Parsed while the text is still in place; the move into ManifestText has to come after.
        // The text is kept because line numbers in refusals are looked up in it.
        source->TakeManifest(Yaml::ParseFile(manifest, text));
        source->ManifestText = std::move(text);
    }
    source->DeclaredName = StringMember(source->Manifest, "name");
    if (source->DeclaredName) {
        source->Name = *source->DeclaredName;
    } else {
        // Taken from the full path rather than from the folder as given, so that "." still yields
        // the folder's own name.
        DerivedName derived = Derived(contracts::CamelSourceFiles::FileName(source->Path));
        source->Name = std::move(derived.Name);
        source->NameNote = std::move(derived.Note);
    }
    IntegrationWalk::Walked walked = IntegrationWalk::Walk(source->Path, std::move(stop));
    source->Files = std::move(walked.Files);
    source->WalkNotes = std::move(walked.Notes);
    return source;
}

std::shared_ptr<IntegrationSource> IntegrationSource::ReadFile(const std::string& file, std::stop_token stop) {
    auto source = std::make_shared<IntegrationSource>();
    source->Directory = FolderOf(file);
    source->Path = LocalPaths::Full(files::CurrentDirectory(), file);
    const std::string name(contracts::CamelSourceFiles::FileName(source->Path));
    // A view into name, which therefore has to stay alive and unchanged until Derived has copied
    // what it needs.
    std::string_view stem = name;
    // A recognised route ending is cut off whole. Without one, the text from the last dot goes, so
    // "orders.v2.txt" gives "orders.v2"; a dot in first place is kept, or ".orders" would leave an
    // empty name.
    if (auto ending = contracts::CamelSourceFiles::RouteEnding(name)) {
        stem.remove_suffix(ending->size());
    } else if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = stem.substr(0, dot);
    }
    DerivedName derived = Derived(stem);
    source->Name = std::move(derived.Name);
    source->NameNote = std::move(derived.Note);
    // The bare file name is the upload path, so the file sits at the top of the upload wherever it
    // lies on disk.
    source->Files.push_back(IntegrationWalk::Source(name, source->Path, std::move(stop)));
    return source;
}

// The manifest is looked for first, so a folder that has one is accepted without opening any other
// file. Otherwise the entries are judged one by one until a route file is found; subfolders aren't
// searched.
bool IntegrationSource::Holds(const std::string& folder, std::optional<std::string_view> currentDirectory) {
    if (files::IsFile(files::JoinPath(folder, kManifest))) return true;
    std::optional<std::string> untold;
    for (const files::DirectoryEntry& entry : UserFiles::Entries(folder)) {
        if (entry.isDirectory || !UserFiles::LeadsSomewhere(entry)) continue;
        const std::string shown =
            currentDirectory ? LocalPaths::Shown(*currentDirectory, entry.path) : entry.path;
        switch (SourceTexts::JudgeRouteFile(entry.path, shown)) {
            case SourceTexts::Judged::Yes:
                return true;
            case SourceTexts::Judged::TooLarge:
                // Only the first such file is remembered, and the loop goes on: a route file found
                // later settles the question and no refusal is needed.
                if (!untold) untold = shown;
                break;
            case SourceTexts::Judged::No:
                break;
        }
    }
    // Beside a route file it is one of the integration's files whatever it holds; alone, it decides.
    if (untold) throw CliException(SourceTexts::TooLargeToJudge(*untold));
    return false;
}

std::optional<std::string> IntegrationSource::ProjectRefusal() const {
    if (!Manifest || !Manifest->IsObject()) return std::nullopt;
    const json::Value* project = Manifest->AsObject().Find("project");
    // A project key without a value counts as not set, not as a wrong name.
    if (project == nullptr || project->IsNull()) return std::nullopt;
    std::string refusal;
    if (!project->IsString()) {
        refusal = "project must be a project name, such as project: finance.";
    } else if (contracts::DocumentNames::IsValid(project->AsString())) {
        return std::nullopt;
    } else {
        refusal = contracts::DocumentNames::Refusal(project->AsString());
    }
    // Built on Directory, not Path, so the message shows the folder the way the caller wrote it.
    return files::JoinPath(Directory, kManifest) + ":" +
           std::to_string(LauncherKeys::LineOf(ManifestText, "project:")) + ": " + refusal;
}

// Works in a fixed order: compute the new text, write it, then bring the fields in line with it.
// Every refusal returned as false comes before the write, so neither the file nor the fields have
// changed by then.
bool IntegrationSource::TryWriteDeclaredVersion(std::string_view version, std::string& refusal) {
    const std::string manifest = files::JoinPath(Path, kManifest);
    std::optional<std::string> written;
    // The file is read again instead of using ManifestText, so edits saved since Read aren't
    // overwritten. ManifestText only tells whether there was a manifest at all.
    if (ManifestText) written = Declarations::WithVersion(UserFiles::ReadRegularText(manifest), version);
    if (!written) {
        refusal =
            "--bump can't rewrite the version in integration.yaml: it isn't plain text on one line. Write "
            "it as version: " +
            DeclaredVersion().value_or("") + ".";
        return false;
    }
    // Through a link, the file it leads to is the one rewritten; its mode stays as it was.
    const std::string target = UserFiles::RealPath(manifest, Path).value_or(manifest);
    std::error_code failed;
    const auto permissions = std::filesystem::status(target, failed).permissions();
    // A failed status reports perms::unknown, which the mask would turn into 0777, open to
    // everyone; 0644 is used instead. The mask keeps the nine permission bits, so a 0600 file
    // stays 0600.
    const unsigned mode = failed ? 0644u : static_cast<unsigned>(permissions) & 0777u;
    files::WriteFileAtomic(target, *written, mode);

    // Parsed under the manifest's own path, not the link's target, and before the text is moved
    // away on the next statement.
    TakeManifest(Yaml::ParseFile(manifest, *written));
    ManifestText = std::move(written);
    // The entry still has the digest and size of the old bytes, and a listing made from it would
    // not match the file. No stop is passed, so a cancelled run can't end this refresh half way.
    for (SourceFile& file : Files) {
        if (file.Path == kManifest) file = IntegrationWalk::Source(file.Path, file.LocalPath);
    }
    return true;
}

// Raising a part sets the ones after it to zero: "1.4.2" becomes "2.0.0" by major, "1.5.0" by
// minor and "1.4.3" by patch.
std::optional<std::string> IntegrationSource::Bump(std::string_view version, std::string_view part) {
    const auto parsed = contracts::SemVer::TryParse(version);
    if (!parsed) return std::nullopt;
    // Widened, so that a part at the 32-bit maximum is raised rather than wrapped.
    const std::int64_t major = parsed->Major();
    const std::int64_t minor = parsed->Minor();
    const std::int64_t patch = parsed->Patch();
    auto text = [](std::int64_t a, std::int64_t b, std::int64_t c) {
        return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    };
    if (part == "major") return text(major + 1, 0, 0);
    if (part == "minor") return text(major, minor + 1, 0);
    if (part == "patch") return text(major, minor, patch + 1);
    return std::nullopt;
}

json::Value IntegrationSource::Flattened(const json::Value& node) {
    if (!node.IsObject()) return node;
    const json::Value::Object& root = node.AsObject();
    const json::Value* kind = root.Find("kind");
    // The kind has to match exactly; a flat manifest that happens to have some other "kind" is
    // returned unchanged.
    if (kind == nullptr || !kind->IsString() || kind->AsString() != "integration") return node;
    const json::Value* spec = root.Find("spec");
    json::Value manifest = spec != nullptr && spec->IsObject() ? *spec : json::Value(json::Value::Object{});
    if (const json::Value* metadata = root.Find("metadata"); metadata != nullptr && metadata->IsObject()) {
        for (std::string_view key : {std::string_view("name"), std::string_view("project")}) {
            const json::Value* value = metadata->AsObject().Find(key);
            // Metadata wins over a key of the same name in the spec, but a null there doesn't
            // erase the spec's value. So metadata {name: orders} with spec {version: 1.0.0} gives
            // {version: 1.0.0, name: orders}.
            if (value != nullptr && !value->IsNull() && !value->IsUndefined()) {
                manifest.AsObject().Set(std::string(key), *value);
            }
        }
    }
    return manifest;
}

bool IntegrationSource::IsDeclaration(std::string_view key) {
    return Declarations::IsDeclaration(key);
}

IntegrationSource::DerivedName IntegrationSource::Derived(std::string_view folderName) {
    std::optional<std::string> proposal = contracts::DocumentNames::Suggest(folderName);
    // Without a suggestion, or with one equal to the input, the name stays as written and there is
    // no note.
    if (!proposal || *proposal == folderName) return {std::string(folderName), std::nullopt};
    std::string note = "published as '" + *proposal + "' from '" + std::string(folderName) +
                       "'. Write name: in integration.yaml to choose another.";
    return {std::move(*proposal), std::move(note)};
}

// Clears both fields first, so a second call leaves nothing of the earlier manifest. At most one
// of them is set afterwards; an empty or null document sets neither, which is how ReadsNothing
// tells it from a list or a plain value.
void IntegrationSource::TakeManifest(std::optional<json::Value> node) {
    Manifest.reset();
    ManifestIsNotMapping = false;
    if (!node || node->IsNull() || node->IsUndefined()) return;
    if (node->IsObject()) {
        Manifest = Flattened(*node);
    } else {
        ManifestIsNotMapping = true;
    }
}

}  // namespace duvran::cli
