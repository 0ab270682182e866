// Reading a document's status as the status record of its kind.
#pragma once

#include "contracts/api/Document.h"
#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

// None when the status is absent or not a JSON object; otherwise the object read leniently as
// TStatus, anew on every call. A member of the wrong JSON type throws json::JsonError.
template <class TStatus, class T>
std::optional<TStatus> StatusAs(const Document<T>& document) {
    if (!document.status || !document.status->IsObject()) return std::nullopt;
    return DuvranJson::Read<TStatus>(*document.status, DuvranJson::Lenient);
}

}  // namespace duvran::contracts
