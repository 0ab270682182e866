// The hub's reply to a rename: the resource as stored after it, the places that still name the
// old name, and warnings.
#pragma once

#include "contracts/api/Document.h"
#include "contracts/api/NameReference.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

template <class T>
struct Renamed {
    // The first is the renamed resource.
    std::optional<std::vector<std::optional<Document<T>>>> records;
    std::optional<std::vector<std::optional<NameReference>>> references;
    std::optional<std::vector<std::optional<std::string>>> warnings;

    // The renamed resource. A reply without records, or whose first is null, has none: the result
    // is null and `error` says so, for the caller to report as an unexpected reply.
    const Document<T>* RenamedRecord(std::string& error) const {
        if (records && !records->empty() && records->front()) {
            error.clear();
            return &*records->front();
        }
        error = "The server's rename reply holds no renamed record.";
        return nullptr;
    }

    friend bool operator==(const Renamed&, const Renamed&) = default;

    BOOST_DESCRIBE_CLASS(Renamed, (), (records, references, warnings), (), ())
};

}  // namespace duvran::contracts
