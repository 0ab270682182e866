// What every wire message is made of: the messages an agent or a gateway instance exchanges with the
// hub, each one record with one JSON form. This program binds them and never sends one.
//
// A wire record is declared as every record is (JsonRecord.h), in namespace `wire`, with these
// differences from the transfer types:
//   - it has no `extra` member: a lenient read skips what the record does not declare, a strict read
//     refuses it, and nothing unknown is ever written back;
//   - lists and maps hold null elements and values, which are written back as null, so a list is
//     `ListOf<T>` and a map of text `TextMap`;
//   - the members the hub's peers must send are marked `mustAppear`; a JSON null still reads there.
// Records compare by content (instants by the moment they name), both option sets write the same
// bytes, and a record that shares its short name with a transfer type is a separate type here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts::wire {

// A list member: absent, or elements each of which may be null.
template <class T>
using ListOf = std::optional<std::vector<std::optional<T>>>;

using TextList = ListOf<std::string>;

// A map of text to text: keys compared ordinally and kept in the document's order, values
// possibly null.
using TextMap = std::optional<json::OrderedMap<std::optional<std::string>>>;

}  // namespace duvran::contracts::wire
