/*
 * Moves data between JSON value trees and C++ objects through type-erased bindings that read and
 * write via void pointers. ReadRecord and WriteRecord walk a RecordTable, find each field by its
 * offset and call that member's binding; the list and map functions do the same for their
 * elements. ApplyMarkings sets the flags these two consult, so it has to run before the table is
 * used. An error from deep in the tree gains one path step at each level on its way up. The scalar
 * bindings at the end are handed out by the JsonBindingFor specialisations.
 */
#include "contracts/json/JsonBinding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

#include "contracts/json/JsonConverters.h"
#include "platform/text/Base64.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {

namespace binding_detail {

// Drops the qualifiers from a type name for use in messages:
// "std::vector<duvran::contracts::SemVer>" becomes "vector<SemVer>".
std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. The view
    // below points into this buffer, so the owner has to live until the function ends. If
    // demangling fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string_view full = status == 0 && demangled ? demangled.get() : type.name();
    std::string out;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full.substr(i, 2) == "::") {
            // The identifier just copied turned out to be a qualifier, so it is taken back up to
            // the nearest character that cannot be part of a name, such as '<' or a space.
            while (!out.empty() && (text::IsAsciiLetter(out.back()) || text::IsAsciiDigit(out.back()) ||
                                    out.back() == '_')) {
                out.pop_back();
            }
            ++i;
            continue;
        }
        out += full[i];
    }
    return out;
}

// Callers rely on this not returning: they go on to use the value they checked, and NumberText has
// no return statement after its call.
void FailConversion(std::string_view what) {
    throw json::JsonError("The JSON value could not be converted to " + std::string(what) + ".");
}

// Sizes the list first, then has the element binding fill each slot in place. Elements are reached
// by byte offset from the first one, so the storage must be contiguous with elementSize as its
// stride.
void ReadList(json::Value& value, void* list, const ListAccess& access, const JsonBinding& element,
              JsonOptions options) {
    if (!value.IsArray()) FailConversion("a list");
    auto& items = value.AsArray();
    auto* first = static_cast<char*>(access.resize(list, items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        try {
            element.read(items[i], first + i * access.elementSize, options);
        } catch (json::JsonError& error) {
            // The error is caught by reference and rethrown with a bare throw, so the same object
            // collects the path from the innermost step outwards.
            error.PrependIndex(i);
            throw;
        }
    }
}

void WriteList(json::Writer& writer, const void* list, const ListAccess& access, const JsonBinding& element,
               JsonOptions options) {
    const auto* first = static_cast<const char*>(access.data(list));
    std::size_t count = access.size(list);
    writer.StartArray();
    for (std::size_t i = 0; i < count; ++i) element.write(writer, first + i * access.elementSize, options);
    writer.EndArray();
}

void ReadMap(json::Value& value, void* map, const MapAccess& access, const JsonBinding& element,
             JsonOptions options) {
    if (!value.IsObject()) FailConversion("a map");
    auto& members = value.AsObject();
    access.clear(map, members.size());
    // The object's keys are already unique, so each entry is simply appended.
    for (auto& [key, member] : members) {
        // The slot is filled before the next append, so it need not stay valid while the map
        // grows.
        void* slot = access.append(map, std::string(key));
        try {
            element.read(member, slot, options);
        } catch (json::JsonError& error) {
            error.PrependMember(key);
            throw;
        }
    }
}

void WriteMap(json::Writer& writer, const void* map, const MapAccess& access, const JsonBinding& element,
              JsonOptions options) {
    // The callback captures nothing, so what it needs travels through the opaque pointer. The
    // struct lives on this stack frame and may be used just while each runs.
    struct Context {
        json::Writer& writer;
        const JsonBinding& element;
        JsonOptions options;
    } context{writer, element, options};
    writer.StartObject();
    access.each(
        map,
        [](void* opaque, const std::string& key, const void* value) {
            auto& c = *static_cast<Context*>(opaque);
            c.writer.Name(key);
            c.element.write(c.writer, value, c.options);
        },
        &context);
    writer.EndObject();
}

// Tries the forms in a fixed order: a JSON number, an exact name, a number held in a string, then
// a list of names. Numbers are not checked against the table, so a value without a name is still
// read.
std::int32_t ReadEnum(const EnumTable& table, const json::Value& value) {
    if (value.IsNumber()) {
        if (auto number = text::ParseInt32(value.AsNumberText())) return *number;
        FailConversion(table.name);
    }
    if (!value.IsString()) FailConversion(table.name);
    std::string_view text = text::Trim(value.AsString());
    for (const auto& [name, number] : table.members) {
        if (name == text) return number;
    }
    // Any number is taken, named or not.
    if (auto number = text::ParseInt32(text)) return *number;
    // A comma list of names, any letter case, combined; a comma at the very end adds nothing.
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        std::size_t comma = text.find(',', at);
        pieces.push_back(text::Trim(text.substr(at, comma == std::string_view::npos ? comma : comma - at)));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    // "a,b," splits into "a", "b" and "", and the last is dropped. An empty piece elsewhere, as in
    // "a,,b", stays and fails below, and so does empty text, whose single piece is kept.
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    std::int32_t combined = 0;
    for (std::string_view piece : pieces) {
        bool matched = false;
        for (const auto& [name, number] : table.members) {
            if (!piece.empty() && text::EqualsIgnoreCase(piece, name)) {
                // Values are joined bit by bit: names standing for 1 and 4 read as 5. A single
                // name in another letter case also arrives here and yields its own number.
                combined |= number;
                matched = true;
                break;
            }
        }
        if (!matched) FailConversion(table.name);
    }
    return combined;
}

// The first member with the number gives the name, so table order decides between names that share
// a value. A number without a name, such as a combination of flags, is written as a number, which
// ReadEnum accepts.
void WriteEnum(const EnumTable& table, json::Writer& writer, std::int32_t number) {
    for (const auto& [name, value] : table.members) {
        if (value == number) {
            writer.String(name);
            return;
        }
    }
    writer.Int64(number);
}

// Copies the markings onto the table's members by exact JSON name. A name the table lacks, or a
// marking that does not suit its member, throws std::logic_error, so a mistake in a declaration
// surfaces here and not as a silently ignored rule.
void ApplyMarkings(RecordTable& table, const Markings& markings) {
    auto member = [&](std::string_view name, std::string_view marking) -> RecordMember& {
        for (RecordMember& candidate : table.members) {
            if (candidate.jsonName == name) return candidate;
        }
        throw std::logic_error(table.name + " has no member '" + std::string(name) + "' to mark " +
                               std::string(marking) + ".");
    };
    for (std::string_view name : markings.mustAppear) {
        member(name, "as required").mustAppear = true;
        // The table-wide flag lets ReadRecord skip tracking and the final check for tables without
        // such members.
        table.hasMustAppear = true;
    }
    for (std::string_view name : markings.writeNull) member(name, "as written when absent").writeNull = true;
    for (std::string_view name : markings.absentWhenMissing) {
        RecordMember& target = member(name, "as absent when missing");
        // ReadRecord calls clear on a marked member that is missing, so a member without that
        // function cannot carry the marking.
        if (target.clear == nullptr) {
            throw std::logic_error(table.name + " marks '" + std::string(name) +
                                   "' as absent when missing, but it is not optional.");
        }
        target.absentWhenMissing = true;
        table.hasAbsentWhenMissing = true;
    }
    for (std::string_view name : markings.alwaysWritten)
        member(name, "as always written").alwaysWritten = true;
    for (std::string_view name : markings.nullAsDefault)
        member(name, "as taking its default for null").nullAsDefault = true;
    table.ignored.assign(markings.ignored.begin(), markings.ignored.end());
    for (const JsonOwnConverter& own : markings.converters) {
        RecordMember& target = member(own.member, "with a converter");
        // Bindings cast a void pointer to their own type, so one made for another type would
        // access the field's memory wrongly. The types must match exactly.
        if (own.converter->type == nullptr || *own.converter->type != *target.type) {
            throw std::logic_error("The converter '" + std::string(own.converter->name) +
                                   "' is not compatible with the type '" + ShortTypeName(*target.type) + "'.");
        }
        target.binding = own.converter;
    }
}

namespace {

// Members usually come in declaration order, so the search starts after the last one found.
const RecordMember* FindMember(const RecordTable& table, std::string_view name, bool strict, std::size_t& hint) {
    const std::size_t count = table.members.size();
    // Counts the steps in i apart from the position, so the scan wraps round and looks at each
    // member once. With three members and a hint of 2 the order is 2, 0, 1. The hint may equal the
    // count after a match on the last member, which the wrap handles.
    for (std::size_t i = 0, at = hint; i < count; ++i, ++at) {
        if (at >= count) at = 0;
        if (table.members[at].jsonName == name) {
            hint = at + 1;
            return &table.members[at];
        }
    }
    // Letter case is ignored just after the exact search has failed, so an exact match wins over a
    // member that differs in case.
    if (!strict) {
        for (std::size_t at = 0; at < count; ++at) {
            if (text::EqualsIgnoreCase(table.members[at].jsonName, name)) {
                hint = at + 1;
                return &table.members[at];
            }
        }
    }
    return nullptr;
}

bool IsIgnored(const RecordTable& table, std::string_view name, bool strict) {
    for (std::string_view ignored : table.ignored) {
        if (strict ? ignored == name : text::EqualsIgnoreCase(ignored, name)) return true;
    }
    return false;
}

}  // namespace

// Fills a record from a JSON object, whose members may come in any order. The record is reset
// first, so fields missing from the JSON hold their reset values and not earlier content. The two
// checks for missing members need the whole object and so follow the loop. If an error is thrown,
// the record may be left partly filled.
void ReadRecord(const RecordTable& table, json::Value& value, void* record, JsonOptions options) {
    if (!value.IsObject()) FailConversion(table.name);
    table.reset(record);
    auto* base = static_cast<char*>(record);
    const bool tracked = table.hasMustAppear || table.hasAbsentWhenMissing;
    // Stays empty when no marking needs it; the accesses below are guarded by the same flags.
    std::vector<bool> appeared(tracked ? table.members.size() : 0);
    json::Value::Object* extra = nullptr;
    std::size_t hint = 0;
    for (auto& [name, member] : value.AsObject()) {
        if (const RecordMember* found = FindMember(table, name, options.strict, hint)) {
            try {
                // Null is caught before the member's binding sees it, since a binding such as the
                // one for strings refuses null.
                if (found->nullAsDefault && member.IsNull()) {
                    found->toDefault(base + found->offset);
                } else {
                    found->binding->read(member, base + found->offset, options);
                }
            } catch (json::JsonError& error) {
                error.PrependMember(name);
                throw;
            }
            // Marks presence and not content: a required member given as null counts as present if
            // its read succeeds.
            if (tracked) appeared[static_cast<std::size_t>(found - table.members.data())] = true;
            continue;
        }
        // This comes before the strict check, so ignored names are accepted in strict mode too and
        // do not land in the extension data.
        if (IsIgnored(table, name, options.strict)) continue;
        if (options.strict) {
            json::JsonError error("The JSON member '" + std::string(name) + "' is not a member of " +
                                  table.name + ".");
            error.PrependMember(name);
            throw error;
        }
        // A negative offset means the record has no field for unknown members, so lenient reading
        // drops them.
        if (table.extraOffset < 0) continue;
        // The container is created at the first unknown member, so a record without any keeps the
        // field as reset left it.
        if (extra == nullptr) extra = &reinterpret_cast<ExtensionData*>(base + table.extraOffset)->emplace();
        // Keys of one object are unique, so nothing is replaced here.
        extra->Append(std::move(name), std::move(member));
    }
    // Turns a missing member into an absent one, replacing whatever value reset gave it.
    if (table.hasAbsentWhenMissing) {
        for (std::size_t i = 0; i < table.members.size(); ++i) {
            const RecordMember& member = table.members[i];
            if (member.absentWhenMissing && !appeared[i]) member.clear(base + member.offset);
        }
    }
    if (table.hasMustAppear) {
        // Collects the names of all missing members first, so one error reports them together, as
        // in 'a', 'b'.
        std::string missing;
        for (std::size_t i = 0; i < table.members.size(); ++i) {
            if (!table.members[i].mustAppear || appeared[i]) continue;
            missing += (missing.empty() ? "'" : ", '") + std::string(table.members[i].jsonName) + "'";
        }
        if (!missing.empty()) {
            throw json::JsonError("The JSON object for " + table.name + " lacks the required members " + missing +
                                  ".");
        }
    }
}

// Writes the members in table order, followed in lenient mode by the extension data.
void WriteRecord(const RecordTable& table, json::Writer& writer, const void* record, JsonOptions options) {
    const auto* base = static_cast<const char*>(record);
    writer.StartObject();
    for (const RecordMember& member : table.members) {
        const void* field = base + member.offset;
        // A binding without an absent function belongs to a type that is written whatever it
        // holds. An absent field otherwise throws, is written as null or is left out, depending on
        // its markings.
        if (member.binding->absent != nullptr && member.binding->absent(field)) {
            if (member.alwaysWritten) {
                throw json::JsonError("The member '" + std::string(member.jsonName) + "' of " + table.name +
                                      " holds nothing, so it cannot be written.");
            }
            if (member.writeNull) {
                writer.Name(member.jsonName);
                writer.Null();
            }
            continue;
        }
        writer.Name(member.jsonName);
        member.binding->write(writer, field, options);
    }
    // Members kept from a lenient read are written back in lenient mode; strict output holds just
    // the declared members.
    if (!options.strict && table.extraOffset >= 0) {
        if (const auto& extra = *reinterpret_cast<const ExtensionData*>(base + table.extraOffset)) {
            for (const auto& [name, value] : *extra) {
                writer.Name(name);
                writer.Write(value);
            }
        }
    }
    writer.EndObject();
}

}  // namespace binding_detail

namespace {

using binding_detail::FailConversion;

// Numbers are also read from JSON strings holding their text.
std::string_view NumberText(const json::Value& value, std::string_view what) {
    if (value.IsNumber()) return value.AsNumberText();
    if (value.IsString()) return value.AsString();
    FailConversion(what);
}

// The cast is unchecked: the pointer must refer to a real T, which holds as long as a binding is
// used for the type it was made for.
template <class T>
T& As(void* out) {
    return *static_cast<T*>(out);
}
template <class T>
const T& As(const void* in) {
    return *static_cast<const T*>(in);
}

// Takes just a JSON boolean, so the string "true" is refused, unlike the number bindings, which
// also read strings. The null last entry means a value of this type does not count as absent.
constexpr JsonBinding kBoolean{
    [](json::Value& value, void* out, JsonOptions) {
        if (!value.IsBool()) FailConversion("Boolean");
        As<bool>(out) = value.AsBool();
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.Bool(As<bool>(in)); },
    nullptr,
};

constexpr JsonBinding kInt32{
    [](json::Value& value, void* out, JsonOptions) {
        auto number = text::ParseInt32(NumberText(value, "Int32"));
        if (!number) FailConversion("Int32");
        As<std::int32_t>(out) = *number;
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.Int64(As<std::int32_t>(in)); },
    nullptr,
};

constexpr JsonBinding kInt64{
    [](json::Value& value, void* out, JsonOptions) {
        auto number = text::ParseInt64(NumberText(value, "Int64"));
        if (!number) FailConversion("Int64");
        As<std::int64_t>(out) = *number;
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.Int64(As<std::int64_t>(in)); },
    nullptr,
};

constexpr JsonBinding kUInt64{
    [](json::Value& value, void* out, JsonOptions) {
        std::string_view text = NumberText(value, "UInt64");
        // std::from_chars accepts no leading '+', so one is removed: "+5" reads as 5, while "++5"
        // still fails.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        std::uint64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The end check refuses leftovers, as in "12x" or "1.0", where parsing stops early. A
        // minus sign fails because the target is unsigned.
        if (text.empty() || error != std::errc{} || end != text.data() + text.size()) FailConversion("UInt64");
        As<std::uint64_t>(out) = number;
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.UInt64(As<std::uint64_t>(in)); },
    nullptr,
};

constexpr JsonBinding kDouble{
    [](json::Value& value, void* out, JsonOptions) {
        auto number = text::ParseDouble(NumberText(value, "Double"));
        // JSON numbers cannot express infinity or NaN, so a text that parses to one is refused.
        if (!number || !std::isfinite(*number)) FailConversion("Double");
        As<double>(out) = *number;
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.Double(As<double>(in)); },
    nullptr,
};

constexpr JsonBinding kString{
    [](json::Value& value, void* out, JsonOptions) {
        if (!value.IsString()) FailConversion("String");
        As<std::string>(out) = value.AsString();
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.String(As<std::string>(in)); },
    nullptr,
};

// A secret travels as the plain string it is; keeping it out of printed output is RedactAs's work.
constexpr JsonBinding kSecret{
    [](json::Value& value, void* out, JsonOptions) {
        if (!value.IsString()) FailConversion("String");
        As<Secret>(out) = Secret(std::string(value.AsString()));
    },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.String(As<Secret>(in).Reveal()); },
    nullptr,
};

constexpr JsonBinding kBytes{
    [](json::Value& value, void* out, JsonOptions) {
        std::optional<std::string> bytes;
        // A value that is not a string and a string that does not decode both leave bytes empty,
        // so one check covers the two.
        if (value.IsString()) bytes = text::Base64Decode(value.AsString());
        if (!bytes) FailConversion("a byte string");
        As<Bytes>(out).assign(bytes->begin(), bytes->end());
    },
    [](json::Writer& writer, const void* in, JsonOptions) {
        const Bytes& bytes = As<Bytes>(in);
        writer.VerbatimString(text::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    },
    nullptr,
};

constexpr JsonBinding kDateTimeOffset{
    [](json::Value& value, void* out, JsonOptions) {
        std::optional<DateTimeOffset> moment;
        if (value.IsString()) moment = ParseIsoDateTimeOffset(value.AsString());
        if (!moment) FailConversion("DateTimeOffset");
        As<DateTimeOffset>(out) = *moment;
    },
    [](json::Writer& writer, const void* in, JsonOptions) {
        writer.VerbatimString(FormatIsoDateTimeOffset(As<DateTimeOffset>(in)));
    },
    nullptr,
};

// Takes the subtree by move, so the tree being read no longer holds it afterwards. An undefined
// value counts as absent and WriteRecord leaves it out by default, whereas a JSON null is a value
// and is written.
constexpr JsonBinding kJsonValue{
    [](json::Value& value, void* out, JsonOptions) { As<json::Value>(out) = std::move(value); },
    [](json::Writer& writer, const void* in, JsonOptions) { writer.Write(As<json::Value>(in)); },
    [](const void* in) { return As<json::Value>(in).IsUndefined(); },
};

}  // namespace

// The bindings returned from here on are objects with static lifetime, so tables can keep pointers
// to them.
const JsonBinding& JsonBindingFor<bool>::Get() { return kBoolean; }
const JsonBinding& JsonBindingFor<std::int32_t>::Get() { return kInt32; }
const JsonBinding& JsonBindingFor<std::int64_t>::Get() { return kInt64; }
const JsonBinding& JsonBindingFor<std::uint64_t>::Get() { return kUInt64; }
const JsonBinding& JsonBindingFor<double>::Get() { return kDouble; }
const JsonBinding& JsonBindingFor<std::string>::Get() { return kString; }
const JsonBinding& JsonBindingFor<Bytes>::Get() { return kBytes; }
const JsonBinding& JsonBindingFor<DateTimeOffset>::Get() { return kDateTimeOffset; }
const JsonBinding& JsonBindingFor<Ticks>::Get() { return DurationConverter; }
const JsonBinding& JsonBindingFor<json::Value>::Get() { return kJsonValue; }
const JsonBinding& JsonBindingFor<json::RawText>::Get() {
    return RawJsonConverter;
}
const JsonBinding& JsonBindingFor<Secret>::Get() { return kSecret; }

}  // namespace duvran::contracts
