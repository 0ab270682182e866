// A plain JSON array of stored documents, as rename replies carry projects, environments,
// integrations and entity-store policies: an element that is JSON null is no document and is
// written back as null, and a list that is absent is written as null.
#pragma once

#include "contracts/api/Document.h"

namespace duvran::contracts {

template <class T>
using DocumentList = std::optional<std::vector<std::optional<Document<T>>>>;

}  // namespace duvran::contracts
