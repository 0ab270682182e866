// One integration directory (a folder with route files and, usually, an integration.yaml) or a
// single route file given on the command line: the name it publishes under, the project it names,
// the version it declares, its manifest flattened from either shape of integration.yaml, and the
// files an upload sends. Held by reference: --bump rewrites its manifest in place.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/SourceFile.h"
#include "contracts/api/SourceListing.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class IntegrationSource {
  public:
    // The folder as the caller gave it; for a single route file, the file's folder ("" for none).
    std::string Directory;
    // The folder's full path without a trailing "/"; for a single route file, the file's. An apply
    // set holds no two integrations with one Path.
    std::string Path;
    std::string Name;
    // Said when the name was derived from a folder or file name that isn't a resource name.
    std::optional<std::string> NameNote;
    std::optional<std::string> DeclaredName;
    // The flattened manifest; none without integration.yaml, for an empty one, or one that isn't
    // a mapping.
    std::optional<json::Value> Manifest;
    bool ManifestIsNotMapping = false;
    std::optional<std::string> ManifestText;
    std::vector<SourceFile> Files;
    std::vector<std::string> WalkNotes;

    // The name's note, then the upload walk's notes.
    std::vector<std::string> UploadNotes() const;
    std::optional<std::string> Project() const { return StringMember(Manifest, "project"); }
    std::optional<std::string> DeclaredVersion() const { return StringMember(Manifest, "version"); }
    // One entry per file: path, digest and size, in the order of Files.
    std::vector<contracts::FileRef> FileRefs() const;
    // The same entries as the listing an upload sends.
    contracts::SourceListing Listing() const;
    // Whether integration.yaml says nothing the platform reads: not a mapping, or a mapping without
    // "name", "project" or any declaration key. False without a manifest or for an empty one.
    bool ReadsNothing() const;

    // Reads the manifest and walks the files. Unreadable files and YAML are refusals (exit 8); the
    // run's stop ends the walk (OperationCancelled).
    static std::shared_ptr<IntegrationSource> Read(const std::string& folder, std::stop_token stop = {});
    // A single route file as an integration named after the file.
    static std::shared_ptr<IntegrationSource> ReadFile(const std::string& file, std::stop_token stop = {});
    // Whether the folder holds an integration: an integration.yaml, or a route file directly in it.
    // A file in it that can't be read, or that can't be told (an XML file past the text bound, in a
    // folder without another route file), is refused by name (CliException, exit 8): relative to
    // `currentDirectory` when it is given and the file lies there.
    static bool Holds(const std::string& folder,
                      std::optional<std::string_view> currentDirectory = std::nullopt);

    // "<folder>/integration.yaml:<line>: <refusal>" for a project that isn't a project name.
    std::optional<std::string> ProjectRefusal() const;
    // Rewrites the declared version in integration.yaml in place, and what was read from it. False,
    // with the refusal, when the version isn't written as plain text on one line; the file is then
    // untouched. The file is replaced whole, so a failed write leaves the old one.
    bool TryWriteDeclaredVersion(std::string_view version, std::string& refusal);

    // The version raised by "major", "minor" or "patch"; none for a text that isn't a semantic
    // version or another part. Pre-release and build parts are dropped.
    static std::optional<std::string> Bump(std::string_view version, std::string_view part);
    // integration.yaml's mapping as flat fields: an integration document's spec with the name and
    // project of its metadata, any other mapping as it is.
    static json::Value Flattened(const json::Value& node);
    static bool IsDeclaration(std::string_view key);
    struct DerivedName {
        std::string Name;
        std::optional<std::string> Note;
    };
    static DerivedName Derived(std::string_view folderName);

  private:
    static std::optional<std::string> StringMember(const std::optional<json::Value>& manifest,
                                                   std::string_view key);
    void TakeManifest(std::optional<json::Value> node);
};

}  // namespace duvran::cli
