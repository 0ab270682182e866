// Tells the bounded YAML loader where a resource document may use aliases: only inside
// spec.collector, and only in a document whose kind is telemetry-forwarding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/collector/CollectorReader.h"
#include "platform/yaml/YamlNodes.h"

namespace duvran::contracts {

class CollectorAliasScope : public yaml::AliasGate {
public:
    static constexpr std::string_view kForwardingKind = "telemetry-forwarding";

    void StartDocument() override;
    void StartCollection(bool mapping) override;
    void EndCollection() override;
    void Scalar(std::string_view value) override;
    bool AcceptAlias() override;
    bool DocumentAcceptsAliases() const override { return kind_ == kForwardingKind; }

    int Next() const;
    void Complete(std::optional<std::string_view> value);
    // The document's top-level kind, as far as read.
    const std::optional<std::string>& Kind() const { return kind_; }

private:
    std::vector<CollectorPlaceFrame> frames_;
    std::optional<std::string> kind_;
};

}  // namespace duvran::contracts
