// Table cases for typed statuses: a stored document read with the lenient set, its status read
// as the kind's status record, and that record written back with the strict set.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "contracts/api/DocumentStatus.h"

namespace duvran::contracts {

struct StatusCase {
    const char* name;
    const char* document;
    // The status record written strictly; nullptr when the document gives none.
    const char* status;
};

template <class TStatus, class TSpec>
void CheckStatusCases(std::span<const StatusCase> cases) {
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = DuvranJson::Read<Document<TSpec>>(c.document, DuvranJson::Lenient);
        const auto status = StatusAs<TStatus>(document);
        ASSERT_EQ(status.has_value(), c.status != nullptr);
        if (status) {
            EXPECT_EQ(DuvranJson::Write(*status, DuvranJson::Strict), c.status);
        }
    }
}

}  // namespace duvran::contracts
