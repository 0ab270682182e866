// Reads the collector configurations of a YAML text from its events: under spec.collector of each
// document, or the whole text as one configuration. It checks no syntax of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/collector/CollectorNode.h"
#include "contracts/collector/TextLines.h"
#include "platform/yaml/YamlEvents.h"

namespace duvran::contracts {

// Where the next node lies: 0 at a document's top, 1 directly under spec, 2 inside the collector
// configuration, 3 anywhere else (keys and items outside the collector included).
enum CollectorPlace : int { kTop = 0, kUnderSpec = 1, kInside = 2, kElsewhere = 3 };

// The state one open collection needs for deciding the place of what follows in it.
struct CollectorPlaceFrame {
    std::optional<std::string> key;  // the pending key's text; none for a key that is no scalar
    int place = kElsewhere;          // where the collection itself lies
    bool isMapping = false;
    bool awaitingKey = true;

    // The place of the next node in this collection.
    int Next() const;
    // A key or value has been read in this collection.
    void Complete(std::optional<std::string_view> value);
};

class CollectorReader {
public:
    using ConfigurationList = std::vector<std::shared_ptr<const CollectorConfiguration>>;

    // The text must outlive the reader.
    static CollectorReader OfDocuments(std::string_view text) { return CollectorReader(text, false); }
    static CollectorReader OfCollector(std::string_view text) { return CollectorReader(text, true); }

    void StartDocument();
    void StartCollection(Position start, std::optional<std::string_view> anchor, bool mapping, bool flow);
    void Scalar(Position start, Position end, std::string_view value, CollectorScalarStyle style,
                std::optional<std::string_view> anchor);
    void Alias(Position start, Position end, std::string_view name);
    void EndCollection(Position endEventStart);
    void EndDocument();

    int Next() const;
    // One entry per document end, none for a document without a collector; whole-text mode keeps the first.
    const ConfigurationList& Configurations() const { return configurations_; }

    // Loads the reader's text (nesting up to 1000 levels, aliases allowed but never inside their
    // own anchor, at most 100000 repeated values) and then feeds it every event. The YAML error when
    // the text is refused; the reader is then left unfed.
    std::optional<yaml::Error> Read();

private:
    struct Frame : CollectorPlaceFrame {
        CollectorNode* node = nullptr;  // none outside the collector
        CollectorNode* keyNode = nullptr;
        bool isFlow = false;
    };

    CollectorReader(std::string_view text, bool wholeText) : text_(text), wholeText_(wholeText) {}

    const TextLines& Lines();
    CollectorNode* Make(CollectorNodeKind kind, Position start, std::optional<std::string_view> anchor);
    void Register(std::optional<std::string_view> anchor, CollectorNode* node);
    void Begin(CollectorNode* node);
    void Complete(CollectorNode* node, std::optional<std::string_view> value);
    Position BlockEnd(Position start, Position end);
    std::shared_ptr<const CollectorConfiguration> Cut(CollectorNode* root);

    std::string_view text_;
    bool wholeText_;
    std::optional<TextLines> lines_;
    std::vector<Frame> frames_;
    std::unordered_map<std::string, CollectorNode*> anchors_;
    std::shared_ptr<CollectorNodes> nodes_;
    CollectorNode* root_ = nullptr;
    std::shared_ptr<const CollectorConfiguration> current_;
    Position lastEnd_;
    ConfigurationList configurations_;
};

}  // namespace duvran::contracts
