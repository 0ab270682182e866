// The cases of the YAML test suite in the shared corpus, and where libyaml, a YAML 1.1 reader,
// parts from the YAML 1.2 suite, each with its reason.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace duvran::testing {

struct YamlSuiteCase {
    std::string id;  // "229Q", or "MUS6/00" for a numbered case
    std::filesystem::path dir;
};

// Every case with its input; none (and the calling test failed) when the corpus lacks the suite.
std::vector<YamlSuiteCase> YamlSuiteCases();

// Valid in the suite, refused or read otherwise by libyaml.
const std::map<std::string, const char*, std::less<>>& YamlSuiteValidDiffer();
// Invalid in the suite, accepted by libyaml.
const std::map<std::string, const char*, std::less<>>& YamlSuiteInvalidAccepted();

}  // namespace duvran::testing
