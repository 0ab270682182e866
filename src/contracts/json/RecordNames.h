// The members by which a record names itself, read from the record's own description: of the names
// that place a stored record (id, uid, name, project, environment, integration, api, version, stream,
// seq) and the one the hub keys a trace by (traceId), those its type binds, less those a mark beside
// the record says name another record it only refers to (a dead letter's "stream" is its event's).
// What a reply is, its "kind" and "apiVersion", is said by any record, whatever its type binds. It
// describes; it reads no reply.
#pragma once

#include <array>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace duvran::contracts {

// The names that place a record, in the order the checks hold them.
enum class RecordName : std::uint8_t {
    id,
    uid,
    name,
    project,
    environment,
    integration,
    api,
    version,
    stream,
    seq,
    traceId
};

inline constexpr std::array<std::string_view, 11> kRecordNameMembers = {
    "id",  "uid",     "name",   "project", "environment", "integration",
    "api", "version", "stream", "seq",     "traceId"};

// A set of those names.
struct RecordNames {
    std::uint16_t Bits = 0;

    constexpr bool Has(RecordName name) const { return (Bits >> static_cast<unsigned>(name)) & 1U; }
    constexpr void Add(RecordName name) { Bits = static_cast<std::uint16_t>(Bits | (1U << static_cast<unsigned>(name))); }
    constexpr void Remove(RecordName name) {
        Bits = static_cast<std::uint16_t>(Bits & ~(1U << static_cast<unsigned>(name)));
    }
    friend constexpr bool operator==(RecordNames, RecordNames) = default;
};

// The name a member's JSON name is, if it is one.
constexpr bool IsRecordName(std::string_view member, RecordName& name) {
    for (std::size_t at = 0; at < kRecordNameMembers.size(); ++at) {
        if (kRecordNameMembers[at] == member) {
            name = static_cast<RecordName>(at);
            return true;
        }
    }
    return false;
}

// The marks of a record whose members of a name's spelling name another record, beside the record:
//
//     template <> struct RecordNaming<DeadLetter> {
//         // The stream of the event the letter holds, not a name of the letter.
//         static constexpr std::string_view others[] = {"stream"};
//     };
template <class T>
struct RecordNaming {};

// The names a record of type T goes by.
template <class T>
constexpr RecordNames NamesOf() {
    RecordNames names;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_any_access>>(
        [&names](auto member) {
            RecordName name{};
            if (IsRecordName(member.name, name)) names.Add(name);
        });
    if constexpr (requires { RecordNaming<T>::others; }) {
        for (const std::string_view other : RecordNaming<T>::others) {
            RecordName name{};
            if (IsRecordName(other, name)) names.Remove(name);
        }
    }
    return names;
}

}  // namespace duvran::contracts
