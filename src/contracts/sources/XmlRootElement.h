// The root element of an XML document, read from its prolog and the root's start tag only.
// Nothing is fetched and no entity is expanded: a document type declaration is skipped unread.
#pragma once

#include <optional>
#include <string_view>

namespace duvran::contracts {

// The local name (without its prefix) of the document's root element; none when the text before
// the end of the root's start tag is not well-formed XML with namespaces: an XML declaration that
// is not the very first thing, text or a second document type declaration before the root, an
// undeclared prefix, a start tag cut short, an entity other than the five predefined ones.
std::optional<std::string_view> XmlRootLocalName(std::string_view document);

}  // namespace duvran::contracts
