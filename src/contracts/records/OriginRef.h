// Where a write came from: the repository, the ref (branch) and the commit. Stored resources and
// audit records carry one; the command line only reads it back from replies.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct OriginRef {
    std::optional<std::string> repository;
    std::optional<std::string> ref;
    std::optional<std::string> commit;
    ExtensionData extra;

    friend bool operator==(const OriginRef&, const OriginRef&) = default;
};
BOOST_DESCRIBE_STRUCT(OriginRef, (), (repository, ref, commit, extra))
DUVRAN_JSON_BOUND_ONCE(OriginRef)

}  // namespace duvran::contracts
