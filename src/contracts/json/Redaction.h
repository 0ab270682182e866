// Takes the secrets out of a hub reply before a command prints it as JSON or YAML. The reply is read
// first as the record it is, with the lenient set, as replies are read: a reply that does not read is
// no reply to print, in any format, nor is the JSON null where a record, list or map stands, nor a
// reply to a record that hands out what it reveals and holds none of it. RedactAs<T> then removes
// every member that T declares as a Secret (or an optional, list or map of secrets), at any depth
// through records, lists, maps and the envelopes, and leaves everything else that T declares as it
// was, in its order and with its number texts. What T does not declare is not taken on trust: inside
// a record that holds a secret it goes whole, and elsewhere every member that goes by a secret's name
// goes with it; a part that should hold a secret but has another shape goes whole. A private key is a
// secret by its text: any text that holds a PEM private-key block goes, wherever it stands, declared
// or not, and so does every text of a list from one that begins a key it does not end through the one
// that ends it (KeyWithholding.h). Members a record lists in JsonMarkings<T>::revealed stay: a command prints those once, on
// purpose. Every reply a command prints goes through RedactAs<T> for the record it is, or through
// KeepDeclared<T> for a view of one. Writing a record is not redacted: request bodies carry the
// secret.
#pragma once

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "contracts/json/JsonBinding.h"
#include "contracts/json/JsonConverters.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/json/KeyWithholding.h"
#include "contracts/json/PrivateKeyText.h"
#include "platform/json/JsonError.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/Value.h"

namespace duvran::contracts {

namespace redaction_detail {

// What a member's JSON holds at each step down: an optional is its value, a list or map its elements.
template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> : Unwrapped<T> {};

template <class T>
struct Element {
    using type = void;
};
template <class T>
struct Element<std::vector<T>> {
    using type = T;
};
template <class T>
struct Element<json::OrderedMap<T>> {
    using type = T;
};

// The type at the core of any nesting of optionals, lists and maps.
template <class T>
struct Core {
    using type = T;
};
template <class T>
struct Core<std::optional<T>> : Core<T> {};
template <class T>
struct Core<std::vector<T>> : Core<T> {};
template <class T>
struct Core<json::OrderedMap<T>> : Core<T> {};

// A member of this type is a secret and is removed whole.
template <class T>
constexpr bool kIsSecret = std::is_same_v<typename Core<T>::type, Secret>;

template <class R, class D>
using MemberType = std::remove_cvref_t<decltype(std::declval<const R&>().*D::pointer)>;

template <class T, class... Seen>
constexpr bool HoldsSecret();

template <class R, class... Seen>
struct MemberHoldsSecret {
    template <class D>
    using fn = std::bool_constant<HoldsSecret<MemberType<R, D>, R, Seen...>()>;
};

// Whether T holds a secret anywhere. `Seen` are the records on the way down: a record met again
// adds nothing that its first visit did not find, and the search must end.
template <class T, class... Seen>
constexpr bool HoldsSecret() {
    using C = typename Core<T>::type;
    if constexpr (std::is_same_v<C, Secret>) {
        return true;
    } else if constexpr (!boost::describe::has_describe_members<C>::value ||
                         (std::is_same_v<C, Seen> || ...)) {
        return false;
    } else {
        return boost::mp11::mp_any_of_q<boost::describe::describe_members<C, boost::describe::mod_public>,
                                        MemberHoldsSecret<C, Seen...>>::value;
    }
}

// Every name in JsonMarkings<R>::revealed is a member of R that holds a secret.
template <class R>
constexpr bool RevealsOnlySecrets() {
    if constexpr (requires { JsonMarkings<R>::revealed; }) {
        for (std::string_view name : JsonMarkings<R>::revealed) {
            bool found = false;
            boost::mp11::mp_for_each<boost::describe::describe_members<R, boost::describe::mod_public>>(
                [&](auto member) {
                    using D = decltype(member);
                    if (binding_detail::JsonNameOf(D::name) == name && HoldsSecret<MemberType<R, D>>()) {
                        found = true;
                    }
                });
            if (!found) return false;
        }
    }
    return true;
}

template <class R>
bool IsRevealed(std::string_view name) {
    if constexpr (requires { JsonMarkings<R>::revealed; }) {
        for (std::string_view revealed : JsonMarkings<R>::revealed) {
            if (revealed == name) return true;
        }
    }
    return false;
}

// How the JSON of one type is walked, built once per type. Plans name the plans below them by
// function, so that a type that holds itself never waits on its own plan.
struct Plan;
using PlanRef = const Plan& (*)();

struct PlanMember {
    std::string_view name;
    PlanRef plan;
    // A secret the record prints once, on purpose: its plan is a text's.
    bool revealed = false;
};

struct Plan {
    // Secret: removed whole. Raw: JSON of any shape, kept but for members under a secret's name.
    // AsSent: JSON of any shape in a record that holds no secret, printed as the hub sent it.
    // Scalar: a text, number, flag, date or enumeration. Bytes: a byte string as its base64 text.
    enum class Shape : unsigned char { Secret, Raw, AsSent, Scalar, Bytes, Record, List, Map };
    Shape shape = Shape::Scalar;
    // A secret stands at or below it, so JSON of another shape than its own is removed whole.
    bool holdsSecret = false;
    // Every member a record declares, but its extension data.
    std::vector<PlanMember> members;
    // The plan of a list's or map's elements.
    PlanRef element = nullptr;
};

const Plan& SecretPlan();
const Plan& BytesPlan();
const Plan& RawPlan();
const Plan& AsSentPlan();
const Plan& ScalarPlan();

// What a walk takes from JSON that is not as the plan says. Redacting (`names`), a member that a
// record holding no secret does not declare, or JSON of another shape that holds no secret by
// declaration, loses every member under a secret's name (SecretName) at any depth; what a record
// holding a secret does not declare is removed whole. Strict, all of it is removed whole. Neither,
// only private keys go.
struct Walk {
    bool names = false;
    bool strict = false;
};

// Whether a member's name, outside what a record declares, is a secret's: without case and without
// the separators people put between words ("-", "_", ".", blanks), a name that is a secret by itself
// (password, token, privateKey, apiKey, clientSecret...) is one whole or as its ending, and a generic
// word that the contracts also name secrets by (value, key, code, url, files, hash) is one only as
// the whole name, so that maxValue, publicKey, statusCode and profiles are no secrets.
bool SecretName(std::string_view name);

// False when the value itself must go: the caller removes it from its record, list or map.
bool Apply(const Plan& plan, json::Value& value, const Walk& walk);
// Throws json::JsonError where the value's own JSON type is not the plan's (an object for a record or
// map, an array for a list); any JSON stands for other plans.
void RequireTop(const Plan& plan, const json::Value& value);
// The names of every secret at or below the plan, each once; revealed ones only when asked for.
std::vector<std::string_view> SecretNames(const Plan& plan, bool revealed = false);
// A reply through its record's plan: first the keys spread over a list's texts, then the walk.
// Throws json::JsonError where the reply itself must go.
void Redact(const Plan& plan, json::Value& raw, const Walk& walk);

template <class T, bool InHolder>
const Plan& PlanFor();

template <class T>
constexpr bool kIsRaw = std::is_same_v<T, json::Value> || std::is_same_v<T, json::RawText>;

// The plan of a member of type T. Raw JSON is scrubbed by the secrets' names inside a record that
// holds a secret (`InHolder`), and printed as the hub sent it elsewhere; a record decides that for
// its own members.
template <class T, bool InHolder>
constexpr PlanRef PlanOf() {
    using U = typename Unwrapped<T>::type;
    if constexpr (kIsSecret<U>) {
        return &SecretPlan;
    } else if constexpr (std::is_same_v<U, Bytes>) {
        return &BytesPlan;
    } else if constexpr (kIsRaw<U>) {
        return InHolder ? &RawPlan : &AsSentPlan;
    } else if constexpr (!std::is_void_v<typename Element<U>::type>) {
        return &PlanFor<U, InHolder>;
    } else if constexpr (boost::describe::has_describe_members<U>::value) {
        return &PlanFor<U, HoldsSecret<U>()>;
    } else {
        return &ScalarPlan;
    }
}

// A record, list or map; optionals are already unwrapped.
template <class T, bool InHolder>
Plan BuildPlan() {
    Plan plan;
    plan.holdsSecret = HoldsSecret<T>();
    if constexpr (!std::is_void_v<typename Element<T>::type>) {
        plan.shape =
            std::is_same_v<T, std::vector<typename Element<T>::type>> ? Plan::Shape::List : Plan::Shape::Map;
        plan.element = PlanOf<typename Element<T>::type, InHolder>();
    } else {
        static_assert(RevealsOnlySecrets<T>(),
                      "JsonMarkings<T>::revealed names a member that holds no secret");
        plan.shape = Plan::Shape::Record;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) {
                using D = decltype(member);
                if constexpr (std::string_view(D::name) != "extra") {
                    const std::string_view name = binding_detail::JsonNameOf(D::name);
                    // A revealed secret is printed once, on purpose, as the text it is.
                    const bool revealed = IsRevealed<T>(name);
                    PlanRef member = revealed ? &ScalarPlan : PlanOf<MemberType<T, D>, HoldsSecret<T>()>();
                    // Raw JSON that the record's kind declares as a record of its own is that record.
                    if constexpr (requires { typename RawMemberRecord<T>::type; }) {
                        if (name == RawMemberRecord<T>::member)
                            member = PlanOf<typename RawMemberRecord<T>::type, HoldsSecret<T>()>();
                    }
                    plan.members.push_back({name, member, revealed});
                }
            });
    }
    return plan;
}

template <class T, bool InHolder>
const Plan& PlanFor() {
    static const Plan plan = BuildPlan<T, InHolder>();
    return plan;
}

// The plan of a reply read as T: JSON of any shape at the top is a reply nothing is known of, and
// is scrubbed.
template <class T>
constexpr PlanRef TopPlanOf() {
    return PlanOf<T, true>();
}

// The names of the secrets T declares at any depth, revealed ones too.
template <class T>
std::vector<std::string_view> DeclaredSecretNames() {
    return SecretNames(TopPlanOf<typename Unwrapped<T>::type>()(), true);
}

}  // namespace redaction_detail

// The name of every member the contracts declare as a secret, revealed ones too, each once: where a
// reply drifts from its record, nothing under one of them is printed (matched as
// redaction_detail::SecretName says: clientSecret, private_key and X-API-KEY are secrets' names,
// maxValue and publicKey are not).
std::span<const std::string_view> SecretMemberNames();
// The generic words among them, which name a secret only as a whole name.
std::span<const std::string_view> GenericSecretWords();

// Thrown by RedactAs where a reply that does not read as T holds, at its top, texts under members T
// reveals: a command prints those once, and what the hub handed out once can't be shown again. The
// reply is left holding those texts alone, for the printer to print before the failure is reported.
class RevealedOfUnread : public json::JsonError {
  public:
    using json::JsonError::JsonError;
};

namespace redaction_detail {

// Leaves of a reply to a record that reveals members only the texts of those, at its top; false,
// with the reply as it was, when it holds none.
bool KeepRevealed(const Plan& plan, json::Value& raw);

// A record that reveals members exists to hand them out once: a reply that holds no text under one
// of them, at its top, hands out nothing and is no such record (json::JsonError), as every command
// that prints one refuses it in the table.
void RequireRevealed(const Plan& plan, const json::Value& raw);

// Throws json::JsonError where the JSON does not read as T with the lenient set, as a reply is read,
// so that no format prints a reply that the table would refuse.
template <class T>
void ReadAsReply([[maybe_unused]] const json::Value& raw) {
    // A reply that is none (the JSON null) is read as none by the command that allows it, before
    // anything is printed: what is printed is a record, and null never reads as one.
    static_assert(std::is_same_v<typename Unwrapped<T>::type, T>,
                  "a reply is printed as the record it is, never as an optional one");
    // JSON of any shape reads as raw JSON: nothing to copy.
    if constexpr (!kIsRaw<T>) {
        json::Value read = raw;  // a read may move from its value; the reply is printed from `raw`
        T record{};
        ReadInto(read, record, JsonOptions{});
        RequireRevealed(TopPlanOf<T>()(), raw);
    }
}

}  // namespace redaction_detail

// Removes from `raw`, read as JSON shaped as T, every member T declares as a secret, wherever it
// stands; member names match without regard to case, as a lenient read would take them. JSON that
// does not read as T throws json::JsonError: a reply that the table would refuse is refused in every
// format (RevealedOfUnread where it holds what T reveals, which is all that is left of it). It fails closed where the JSON drifts from T in what a read lets by: inside a record that
// holds a secret, a member it does not declare is removed whole (so that a secret under another name,
// or a bare text, never passes); a member that a record holding no secret does not declare, and raw
// JSON inside a record that holds a secret, lose every member under a secret's name (SecretMemberNames,
// matched as said there), at any depth. Raw JSON that a record holding no secret declares is printed
// as the hub sent it. Anywhere, a text that holds a private key is removed (a member, a list's element,
// a map's entry; a member whose name holds one too), but for the members T reveals.
template <class T>
void RedactAs(json::Value& raw) {
    using Shape = typename redaction_detail::Unwrapped<T>::type;
    static_assert(!redaction_detail::kIsSecret<Shape>, "a secret on its own has nothing left to print");
    const redaction_detail::Plan& plan = redaction_detail::TopPlanOf<Shape>()();
    try {
        redaction_detail::ReadAsReply<T>(raw);
    } catch (const json::JsonError& unread) {
        if (redaction_detail::KeepRevealed(plan, raw))
            throw RevealedOfUnread(unread.what(), json::JsonError::PathInMessage::Omitted);
        throw;
    }
    redaction_detail::Redact(plan, raw, {true, false});
}

// RedactAs for a reply that a command reads as JSON nodes rather than as T, as its description says
// (a member of another kind reads as none there, and refuses nothing): only its top is held to T's
// shape (an object for a record or map, an array for a list; else json::JsonError, as the reply the
// command can't read), nothing below it is read as T, but the secrets T declares go as RedactAs takes
// them, and JSON of another shape where a secret stands goes whole.
template <class T>
void RedactNodes(json::Value& raw) {
    using Shape = typename redaction_detail::Unwrapped<T>::type;
    const redaction_detail::Plan& plan = redaction_detail::TopPlanOf<Shape>()();
    redaction_detail::RequireTop(plan, raw);
    redaction_detail::Redact(plan, raw, {true, false});
}

// RedactAs for a list reply that a command reads element by element as a T, as
// DuvranClient::ReadArray reads it: an element that is JSON null is no T, and the list is refused in
// every format (json::JsonError), as the table refuses it.
template <class T>
void RedactEachAs(json::Value& raw) {
    binding_detail::RefuseNullElements(raw);
    RedactAs<std::vector<std::optional<T>>>(raw);
}

// What a command prints a reply through: RedactAs or KeepDeclared of the record the reply is.
using Redaction = void (*)(json::Value& raw);

// For a reply that is a document of the user's own, stored by the hub and handed back whole (an
// API version's OpenAPI definition): no record describes it, and it is printed as the hub sent it,
// but for any text that holds a private key, which is removed wherever it stands.
void AsStored(json::Value& raw);

// Leaves of `raw` only what T declares, in the JSON shape T gives it: members T does not declare,
// and a declared member of another shape (but null), are removed whole, at any depth, and so is any
// text that holds a private key. For a reply that is the view of a record holding a secret (the view
// leaves it out), so that whatever else the hub sends along is never printed. JSON that does not read
// as T, as a reply is read, throws json::JsonError.
template <class T>
void KeepDeclared(json::Value& raw) {
    using Shape = typename redaction_detail::Unwrapped<T>::type;
    redaction_detail::ReadAsReply<T>(raw);
    redaction_detail::Redact(redaction_detail::TopPlanOf<Shape>()(), raw, {false, true});
}

}  // namespace duvran::contracts
