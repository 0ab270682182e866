// What a hub reply must be to be read as the stored record a command named: a JSON object of the
// record's kind that holds the kind's spec as an object (a "spec" of null is none) and that, wherever
// it names its record (id, name, project, environment, seq...), names the one the user typed. A
// reply says what it is by "kind" (and a document by "apiVersion" too): a reply that carries a kind
// names the kind it is, so a kind other than the record's is another record, whatever its names
// say. Member names are compared without regard to case, as replies are bound. The one rule of
// every read a write starts from: the kit's StoredRecord reads through it, and so does the
// production mark. It reads; it prints and sends nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

struct RecordShape {
    using Named = std::vector<std::pair<std::string, std::string>>;

    // The kind words the record goes by: one, or for an integration any kind of its family. None
    // for a flat record, which says no kind of its own: its reply's "kind" isn't read.
    std::vector<std::string> Kinds;
    // The members by which a reply names its record, each with the text the user typed (or the one
    // a lookup resolved it to, or the one a singleton's route fixes). A reply that leaves a member
    // out, or holds null there, doesn't name the record by it; any other value must be that text (a
    // number, its digits). "kind" and "apiVersion" are read the same way.
    Named Names;
    // Whether the reply must hold the kind's content under "spec"; flat records (a DNS connection,
    // an authority) don't, nor a row of a list read only for its names.
    bool HasSpec = true;

    // A stored document of the kind, named by these members.
    static RecordShape Of(std::string_view kind, Named names);
    // An integration of any kind of its family (a channel is an integration of kind
    // "event-channel"), named by these members.
    static RecordShape Integration(Named names);
    // The installation's settings: the one document of kind "settings", whose id its route fixes.
    static RecordShape Settings();
    // A flat record without a kind or a spec, named by these members.
    static RecordShape Flat(Named names) { return RecordShape{{}, std::move(names), false}; }
    // The same shape, also of one more kind.
    RecordShape OrKind(std::string kind) const;
    // The same shape, also named by one more member.
    RecordShape And(std::string member, std::string text) const;
    // The same shape without a spec to hold: a row whose spec isn't read.
    RecordShape WithoutSpec() const;

    // Whether the value is the record.
    bool Holds(const json::Value& reply) const;
    // The body's top object when it is the record; none otherwise (also for text that isn't JSON).
    std::optional<json::Value> Read(std::string_view body) const;
};

}  // namespace duvran::cli
