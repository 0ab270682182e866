// The headers a stored event or a dead letter travelled with, as the detail views print them: the
// CloudEvents attributes (the "ce-" headers of the HTTP binding) decoded and in the attributes' own
// order, and every other header as it was stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/OrderedMap.h"

namespace duvran::cli {

struct CloudEventLines {
    using Headers = json::OrderedMap<std::string>;

    // The headers as a reply carries them, a header without a value read as the empty text.
    static Headers Of(const std::optional<json::OrderedMap<std::optional<std::string>>>& stored);

    // Where an attribute stands when there are no more ranks to give: every extension attribute.
    static constexpr int kExtension = 8;

    // "<attribute>: <value>" for each CloudEvents header: the name without "ce-", lower-cased, and
    // the value percent-decoded; by rank, then by attribute name.
    static std::vector<std::string> Lines(const Headers& headers);
    // "<name>: <value>" for each other header, exactly as stored, by name.
    static std::vector<std::string> OtherHeaders(const Headers& headers);
    // The position of a core attribute ("type" first, "specversion" last); kExtension for others.
    static int Rank(std::string_view attribute);
    // The value with its %XX escapes decoded as UTF-8; the stored text itself when an escape is cut
    // short, isn't hexadecimal, or the bytes aren't valid UTF-8.
    static std::string Value(std::string_view stored);
    // Whether a header carries a CloudEvents attribute: its name starts with "ce-", the "ce" in
    // any letter case.
    static bool IsAttribute(std::string_view name);
};

}  // namespace duvran::cli
