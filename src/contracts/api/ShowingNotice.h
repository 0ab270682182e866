// The installation's notice as it shows at the top of the admin pages: the notice spec without its
// start, which has passed once it shows, and without room for unknown members. Bound for its JSON
// form alone; the notice commands work on the spec.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/NoticeLevel.h"

namespace duvran::contracts {

struct ShowingNotice {
    std::optional<std::string> text;
    NoticeLevel level = NoticeLevel::info;
    // Absent: it shows until it is deleted.
    std::optional<DateTimeOffset> until;

    friend bool operator==(const ShowingNotice&, const ShowingNotice&) = default;
};
BOOST_DESCRIBE_STRUCT(ShowingNotice, (), (text, level, until))
DUVRAN_JSON_BOUND_ONCE(ShowingNotice)

}  // namespace duvran::contracts
