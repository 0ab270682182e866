/*
 * Lists the YAML test suite's cases by walking the corpus on disk, and keeps two fixed tables of
 * the cases where libyaml parts from the suite. The tables are keyed by the same ids that the walk
 * builds from folder names, so a case's id looks up its reason directly. Reasons are shared
 * constants, since one difference between the readers usually accounts for several cases. The walk
 * doesn't consult the tables: a key that matches no folder goes unnoticed here.
 */
#include "support/YamlSuite.h"

#include "support/Corpus.h"

namespace duvran::testing {

namespace {

namespace fs = std::filesystem;

// Where libyaml, a YAML 1.1 reader, parts from the YAML 1.2 suite. Each entry says why.
constexpr const char* kEmptyKeys = "YAML 1.1 reader: a block mapping entry needs a key before ':'";
constexpr const char* kFlowKeys =
    "YAML 1.1 reader: flow mappings take neither a ':' on a later line, a value adjacent to a quoted key, "
    "multi-line keys nor empty keys";
constexpr const char* kTabs = "YAML 1.1 reader: tabs are refused as separation and before block content";
constexpr const char* kDirectives = "YAML 1.1 reader: refuses reserved directives and %YAML other than 1.x";
// For instance `&a.b` is a good anchor in YAML 1.2, but the '.' makes libyaml refuse it.
constexpr const char* kAnchorNames = "YAML 1.1 reader: anchor names are letters, digits, '-' and '_' only";
constexpr const char* kDocumentMarkers =
    "YAML 1.1 reader: a bare document after '...', or a top-level block scalar at column 1, needs '---'";
constexpr const char* kFlowIndicators =
    "YAML 1.1 reader: '?' and '-' inside flow collections read differently";
constexpr const char* kKeepTrailing =
    "YAML 1.1 reader: a '|+' scalar keeps a last line of spaces differently";
constexpr const char* kLooseIndentation =
    "YAML 1.1 reader: indentation of flow and quoted continuation lines and of leading empty block lines is "
    "not checked";
constexpr const char* kDirectiveOrder = "YAML 1.1 reader: a directive may follow a document without '...'";
// `[a]#x` is read as `[a]` and a comment, where YAML 1.2 wants white space before the '#'.
constexpr const char* kCommentSpacing = "YAML 1.1 reader: a '#' directly after a token starts a comment";
// So `[-]` is read as a sequence holding the string "-".
constexpr const char* kDashes = "YAML 1.1 reader: a lone '-' in a flow sequence is a plain scalar";

// Valid in the suite, refused or read otherwise by libyaml.
const std::map<std::string, const char*, std::less<>> kValidDiffer = {
    {"2JQS", kEmptyKeys},
    {"6M2F", kEmptyKeys},
    {"NHX8", kEmptyKeys},
    {"NKF9", kEmptyKeys},
    {"S3PD", kEmptyKeys},
    {"SM9W/01", kEmptyKeys},
    {"UKK6/00", kEmptyKeys},
    {"M2N8/00", kEmptyKeys},
    {"4ABK", kFlowKeys},
    {"4MUZ/00", kFlowKeys},
    {"4MUZ/01", kFlowKeys},
    {"4MUZ/02", kFlowKeys},
    {"58MP", kFlowKeys},
    {"5MUD", kFlowKeys},
    {"5T43", kFlowKeys},
    {"9SA2", kFlowKeys},
    {"CFD4", kFlowKeys},
    {"DBG4", kFlowKeys},
    {"FRK4", kFlowKeys},
    {"HM87/00", kFlowKeys},
    {"K3WX", kFlowKeys},
    {"NJ66", kFlowKeys},
    {"VJP3/01", kFlowKeys},
    {"UT92", kFlowKeys},
    {"6BCT", kTabs},
    {"6CA3", kTabs},
    {"96NN/00", kTabs},
    {"96NN/01", kTabs},
    {"A2M4", kTabs},
    {"DK95/00", kTabs},
    {"DK95/03", kTabs},
    {"DK95/04", kTabs},
    {"Q5MG", kTabs},
    {"R4YG", kTabs},
    {"Y79Y/001", kTabs},
    {"Y79Y/010", kTabs},
    {"2LFX", kDirectives},
    {"6LVF", kDirectives},
    {"BEC7", kDirectives},
    {"MUS6/05", kDirectives},
    {"MUS6/06", kDirectives},
    {"W4TN", kDirectives},
    {"2SXE", kAnchorNames},
    {"8XYN", kAnchorNames},
    {"W5VH", kAnchorNames},
    {"Y2GN", kAnchorNames},
    {"7Z25", kDocumentMarkers},
    {"M7A3", kDocumentMarkers},
    {"HWV9", kDocumentMarkers},
    {"QT73", kDocumentMarkers},
    {"DK3J", kDocumentMarkers},
    {"FP8R", kDocumentMarkers},
    {"652Z", kFlowIndicators},
    {"HM87/01", kFlowIndicators},
    {"JEF9/02", kKeepTrailing},
    {"L24T/01", kKeepTrailing},
};

// Invalid in the suite, accepted by libyaml.
const std::map<std::string, const char*, std::less<>> kInvalidAccepted = {
    {"9C9N", kLooseIndentation}, {"QB6E", kLooseIndentation},  {"S98Z", kLooseIndentation},
    {"9HCY", kDirectiveOrder},   {"EB22", kDirectiveOrder},    {"RHX7", kDirectiveOrder},
    {"MUS6/00", kDirectives},    {"MUS6/01", kDirectiveOrder}, {"9JBA", kCommentSpacing},
    {"CVW2", kCommentSpacing},   {"SU5Z", kCommentSpacing},    {"X4QW", kCommentSpacing},
    {"DK95/01", kTabs},          {"Y79Y/003", kTabs},          {"G5U8", kDashes},
    {"YJV2", kDashes},
};

}  // namespace

// Builds the list anew on each call, in the order in which CorpusFiles gives the files.
std::vector<YamlSuiteCase> YamlSuiteCases() {
    std::vector<YamlSuiteCase> cases;
    // Must name the same folder as the argument of CorpusFiles below: ids are taken relative to
    // it, and with another root they would match no key of the tables.
    fs::path root = CorpusDir() / "yaml-test-suite" / "data";
    for (const fs::path& input : CorpusFiles("yaml-test-suite/data")) {
        // One file stands for its case, so a folder gives one entry however many other files it
        // holds.
        if (input.filename() != "in.yaml") continue;
        fs::path dir = input.parent_path();
        // From MUS6/00/in.yaml comes the id "MUS6/00", from 229Q/in.yaml "229Q". generic_string()
        // keeps '/' as the separator on every platform, as the tables' keys have it. fs::relative
        // resolves symbolic links first, and throws if the file system reports an error.
        cases.push_back({fs::relative(dir, root).generic_string(), dir});
    }
    return cases;
}

// The reference stays good until the program ends. The map's std::less<> lets a caller look up a
// string_view or a literal without making a std::string.
const std::map<std::string, const char*, std::less<>>& YamlSuiteValidDiffer() {
    return kValidDiffer;
}

// Kept apart from the valid cases because the difference runs the other way: here libyaml reads
// input that the suite wants refused. No id is in both tables.
const std::map<std::string, const char*, std::less<>>& YamlSuiteInvalidAccepted() {
    return kInvalidAccepted;
}

}  // namespace duvran::testing
