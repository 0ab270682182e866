// What a hub reply must be to be read as the stored record a command named: a JSON object that
// holds the kind's spec as an object (a "spec" of null is none) and that, wherever it names its
// record (id, name, project, environment, seq...), names the one the user typed. Member names are
// compared without regard to case, as replies are bound. The one rule of every read a write starts
// from: the kit's StoredRecord reads through it, and so does the production mark. It reads; it
// prints and sends nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

struct RecordShape {
    // The members by which a reply names its record, each with the text the user typed (or the one
    // a lookup resolved it to). A reply that leaves a member out, or holds null there, doesn't name
    // the record by it; any other value must be that text (a number, its digits).
    std::vector<std::pair<std::string, std::string>> Names;
    // Whether the kind keeps its content under "spec"; flat records (a DNS connection, an
    // authority) don't.
    bool HasSpec = true;

    // A kind with a spec, named by these members.
    static RecordShape Of(std::vector<std::pair<std::string, std::string>> names) {
        return RecordShape{std::move(names), true};
    }
    // A flat record without a spec, named by these members.
    static RecordShape Flat(std::vector<std::pair<std::string, std::string>> names) {
        return RecordShape{std::move(names), false};
    }
    // The same shape, also named by one more member.
    RecordShape And(std::string member, std::string text) const;

    // Whether the value is the record.
    bool Holds(const json::Value& reply) const;
    // The body's top object when it is the record; none otherwise (also for text that isn't JSON).
    std::optional<json::Value> Read(std::string_view body) const;
};

}  // namespace duvran::cli
