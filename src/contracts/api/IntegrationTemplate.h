// Records of the contract with the hub that no command sends or reads, bound so the contract is
// whole: the switch of an integration's editing in the browser, and a template of an integration's
// files for one type of integration.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct IntegrationEditing {
    bool editableInBrowser = false;

    friend bool operator==(const IntegrationEditing&, const IntegrationEditing&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationEditing, (), (editableInBrowser))
DUVRAN_JSON_BOUND_ONCE(IntegrationEditing)

struct IntegrationTemplateFile {
    // Within the integration.
    std::optional<std::string> path;
    std::optional<std::string> text;

    friend bool operator==(const IntegrationTemplateFile&, const IntegrationTemplateFile&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationTemplateFile, (), (path, text))
DUVRAN_JSON_BOUND_ONCE(IntegrationTemplateFile)

struct IntegrationTemplate {
    std::optional<std::string> type;
    // In order; an empty list stays apart from an absent one.
    std::optional<std::vector<std::optional<IntegrationTemplateFile>>> files;

    friend bool operator==(const IntegrationTemplate&, const IntegrationTemplate&) = default;
};
BOOST_DESCRIBE_STRUCT(IntegrationTemplate, (), (type, files))
DUVRAN_JSON_BOUND_ONCE(IntegrationTemplate)

}  // namespace duvran::contracts
