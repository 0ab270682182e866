// One page of a hub list, {"items": [...]}: the rows of this page in order. Whether another page
// follows is said by the reply's Link header, not here.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

template <class T>
struct Page {
    // Absent when the page object had no "items" or null.
    std::optional<std::vector<std::optional<T>>> items;

    friend bool operator==(const Page&, const Page&) = default;

    BOOST_DESCRIBE_CLASS(Page, (), (items), (), ())
};

}  // namespace duvran::contracts
