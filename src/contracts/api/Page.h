// One page of a hub list, {"items": [...]}: the rows of this page in order. Whether another page
// follows is said by the reply's Link header, not here.
#pragma once

#include "contracts/json/JsonConverters.h"
#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

template <class T>
struct Page {
    // Absent when the page object had no "items" or null.
    std::optional<std::vector<std::optional<T>>> items;

    friend bool operator==(const Page&, const Page&) = default;

    BOOST_DESCRIBE_CLASS(Page, (), (items), (), ())
};

// A page's item that is JSON null is no row: the page doesn't read, in whatever format it is
// printed, as the rows of a listing don't.
template <class T>
struct JsonMarkings<Page<T>> {
    using Items = std::optional<std::vector<std::optional<T>>>;
    static constexpr JsonBinding kItems = NoNullElements<Items>("page items");
    static constexpr JsonOwnConverter converters[] = {{"items", &kItems}};
};

}  // namespace duvran::contracts
