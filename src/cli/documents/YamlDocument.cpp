#include "cli/documents/YamlDocument.h"

#include <algorithm>
#include <limits>

#include "cli/base/Cancellation.h"
#include "cli/base/CliError.h"
#include "cli/base/Yaml.h"
#include "contracts/sources/CamelSourceFiles.h"

namespace duvran::cli {

namespace {

// "---" or "..." alone, or followed by a space, a TAB or a CR.
bool IsMarker(std::string_view line) {
    if (line.size() < 3 || !(line.starts_with("---") || line.starts_with("..."))) return false;
    return line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '\r';
}

// What the lines of a block have shown so far: a directive, and whether content began. Once
// content began, later lines change nothing.
struct Prefix {
    bool directiveSeen = false;
    bool contentStarted = false;

    void Offer(std::string_view line) {
        if (contentStarted) return;
        if (line.starts_with('%')) {
            directiveSeen = true;
            return;
        }
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] != '#') contentStarted = true;
    }
    // The next "---" ends the directives of this block's document rather than the document.
    bool AwaitsDocumentStart() const { return directiveSeen && !contentStarted; }
};

// The line, from 1, that ends in the first break LF and CR LF don't account for; the block's
// first line when there is none.
std::int64_t OddBreakLine(std::string_view text) {
    std::int64_t line = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            ++line;
        } else if (byte == '\r') {
            if (at + 1 < text.size() && text[at + 1] == '\n') continue;
            return line;
        } else if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
            return line;  // U+0085
        } else if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
            return line;  // U+2028, U+2029
        }
    }
    return 1;
}

std::int32_t SaturatedCount(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

CliException SplitRefusal(std::string_view file, std::string_view block, std::int32_t linesBefore) {
    return CliException(
        CliError(ExitCodes::kBadInput, "'" + std::string(contracts::CamelSourceFiles::FileName(file)) +
                                           "' could not be split into its documents at line " +
                                           std::to_string(linesBefore + OddBreakLine(block)) +
                                           ", which ends in a line break that is neither a newline nor a "
                                           "carriage return and newline. Save the "
                                           "file with Unix or Windows line ends and run the command again."));
}

const json::Value* NodeMember(const json::Value* node, std::string_view key) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    return node->AsObject().Find(key);
}

std::optional<std::string> StringOf(const json::Value* value) {
    if (value == nullptr || !value->IsString()) return std::nullopt;
    return value->AsString();
}

}  // namespace

std::optional<std::string> YamlDocument::Member(std::string_view key) const {
    return StringOf(NodeMember(Node.get(), key));
}

std::optional<std::string> YamlDocument::Metadata(std::string_view key) const {
    return StringOf(NodeMember(NodeMember(Node.get(), "metadata"), key));
}

bool YamlDocument::OpensWithDirectives() const {
    Prefix prefix;
    for (std::size_t at = 0; at <= Text.size();) {
        std::size_t end = Text.find('\n', at);
        if (end == std::string::npos) end = Text.size();
        const std::string_view line = std::string_view(Text).substr(at, end - at);
        if (IsMarker(line)) return prefix.AwaitsDocumentStart();
        prefix.Offer(line);
        if (prefix.contentStarted) return false;
        at = end + 1;
    }
    return false;
}

std::vector<YamlDocument> YamlDocument::Split(std::string_view file, std::string_view text,
                                              std::stop_token stop) {
    std::vector<YamlDocument> documents;
    std::string block;
    std::int32_t blockStart = 0;
    Prefix prefix;

    auto emit = [&] {
        ThrowIfCancelled(stop);
        std::vector<json::Value> values = Yaml::ParseDocuments(file, block, blockStart, stop);
        if (values.empty()) return;
        if (values.size() > 1) throw SplitRefusal(file, block, blockStart);
        if (values.front().IsNull() || values.front().IsUndefined()) return;
        std::shared_ptr<const json::Value> node;
        if (values.front().IsObject()) node = std::make_shared<const json::Value>(std::move(values.front()));
        documents.push_back(YamlDocument{std::string(file), std::move(block), std::move(node), blockStart});
    };

    std::int64_t index = 0;
    for (std::size_t at = 0;; ++index) {
        const std::size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        const std::string_view line = text.substr(at, (last ? text.size() : end) - at);
        // The empty piece after a final LF is where the text ends, not a line of any document.
        if (!(last && line.empty())) {
            if (!IsMarker(line) || (line.starts_with("---") && prefix.AwaitsDocumentStart())) {
                prefix.Offer(line);
                block.append(line).push_back('\n');
            } else {
                emit();
                block.clear();
                blockStart = SaturatedCount(index);
                prefix = {};
                // The marker's place kept blank, so columns and line numbers stay those of the file
                // and what follows it (a tag, a comment, a value) stays in the new document. TABs
                // that separated it from the marker become spaces: at the start of a line the YAML
                // reader would take them for indentation and refuse the file.
                std::size_t separator = 3;
                while (separator < line.size() && (line[separator] == ' ' || line[separator] == '\t'))
                    ++separator;
                block.append(separator, ' ').append(line.substr(separator));
                prefix.Offer(std::string_view(block));
                block.push_back('\n');
            }
        }
        if (last) break;
        at = end + 1;
    }
    emit();
    return documents;
}

}  // namespace duvran::cli
