// The installation's one notice, the line the admin pages show at their top for a time window, and
// the status that says whether it shows now. The set command sends the spec whole.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/NoticeLevel.h"

namespace duvran::contracts {

struct NoticeSpec {
    // At most 300 characters on one line; the hub checks it, the command passes it unchanged.
    std::optional<std::string> text;
    // Always written, so the set command's body always holds it.
    NoticeLevel level = NoticeLevel::info;
    // Absent: it shows from when it was set.
    std::optional<DateTimeOffset> from;
    // Absent: it shows until it is deleted.
    std::optional<DateTimeOffset> until;
    ExtensionData extra;

    friend bool operator==(const NoticeSpec&, const NoticeSpec&) = default;
};
BOOST_DESCRIBE_STRUCT(NoticeSpec, (), (text, level, from, until, extra))
DUVRAN_JSON_BOUND_ONCE(NoticeSpec)

// The typed "status" of the notice document. Members it does not know are dropped.
struct NoticeStatus {
    bool showing = false;

    friend bool operator==(const NoticeStatus&, const NoticeStatus&) = default;
};
BOOST_DESCRIBE_STRUCT(NoticeStatus, (), (showing))
DUVRAN_JSON_BOUND_ONCE(NoticeStatus)

// The status of its documents, read as this record wherever one is printed.
template <>
struct DocumentStatusOf<NoticeSpec> {
    using type = NoticeStatus;
};

}  // namespace duvran::contracts
