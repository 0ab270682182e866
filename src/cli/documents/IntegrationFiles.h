// The files of an integration directory read the way the Camel launcher will read them: the role
// of each file, the kamelets the integration reaches and which file holds for each, the properties
// the directory defines itself, and the findings about its files (unloadable names, several YAML
// documents in a route, placeholders, //DEPS lines, jars that aren't archives, kamelets that
// replace the platform's).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/Finding.h"
#include "cli/documents/IntegrationSource.h"
#include "contracts/sources/CamelFileRole.h"

namespace duvran::cli {

struct IntegrationFile {
    SourceFile File;
    // None in a dot folder, where the role's name alone doesn't call for it, or when unreadable.
    std::optional<std::string> Text;
    contracts::CamelFileRole Role = contracts::CamelFileRole::Other;
};

struct KameletFile {
    const IntegrationFile* Entry = nullptr;  // into the IntegrationFiles it came from
    std::string Name;
};

struct KameletPrecedence {
    // Of the files that define one name, the one that holds: under "kamelets/" first, then the one
    // with the fewest "/" in its upload path, then the first by upload path. One per name, in the
    // order the names first appear.
    static std::vector<KameletFile> Held(const std::vector<KameletFile>& kamelets);
};

class IntegrationFiles {
  public:
    std::shared_ptr<IntegrationSource> Source;
    // One per uploaded file, in the order of the source's files.
    std::vector<IntegrationFile> Files;
    // The directory's exact Camel version (none for a range or none declared).
    std::optional<std::string> CamelVersion;
    // The manifest's "kamelets" list as texts, nulls left out.
    std::vector<std::string> DeclaredKamelets;

    static IntegrationFiles Read(std::shared_ptr<IntegrationSource> source);

    std::vector<KameletFile> Kamelets() const;
    // The names of the kamelets the routes, application.properties and the declared kamelets reach,
    // following the kamelets' own references; walked once, then kept.
    const std::set<std::string, std::less<>>& Reached() const;
    // Adds the findings about the directory's files, each located at the file's path on the disk.
    void Check(std::vector<Finding>& findings) const;
    // The keys the directory's own top-level properties files define, distinct, in ordinal order.
    std::vector<std::string> DefinedLocally() const;

    // Whether an upload path lies in a folder whose name starts with ".".
    static bool InDotFolder(std::string_view path);
    // The property names a kamelet's definition declares (spec.definition.properties), in order;
    // empty when the text isn't YAML or a step is missing or no mapping.
    static std::vector<std::string> DeclaredProperties(std::string_view kameletText);

  private:
    mutable std::optional<std::set<std::string, std::less<>>> reached_;
};

}  // namespace duvran::cli
