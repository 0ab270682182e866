// Takes the secrets out of raw JSON before a command prints it as JSON or YAML: RedactAs<T> removes
// every member that T declares as a Secret (or an optional, list or map of secrets), at any depth
// through records, lists, maps and the envelopes, and leaves everything else as it was, in its order
// and with its number texts. Where the JSON is not shaped as T, the secrets' names decide instead. Members a record lists in JsonMarkings<T>::revealed stay: a command
// prints those once, on purpose. Writing a record is not redacted: request bodies carry the secret.
#pragma once

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "contracts/json/JsonBinding.h"
#include "contracts/json/JsonRecord.h"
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

// Where the secrets of one type are, built once per type. Plans name the plans below them by
// function, so that a type that holds itself never waits on its own plan.
struct Plan;
using PlanRef = const Plan& (*)();

struct PlanMember {
    std::string_view name;
    // Null for a secret, which is removed; otherwise the plan of what the member holds.
    PlanRef inner;
};

struct Plan {
    enum class Shape : unsigned char { Record, List, Map };
    Shape shape = Shape::Record;
    // A record's members that are secrets or hold one, revealed ones left out.
    std::vector<PlanMember> members;
    // The plan of a list's or map's elements.
    PlanRef element = nullptr;
};

void Apply(const Plan& plan, json::Value& value);

template <class T>
const Plan& PlanFor();

// The plan of what a member of type T holds, or null when the member is a secret itself.
template <class T>
constexpr PlanRef InnerPlan() {
    if constexpr (kIsSecret<T>) {
        return nullptr;
    } else {
        return &PlanFor<typename Unwrapped<T>::type>;
    }
}

// T holds a secret and is not one; optionals are already unwrapped.
template <class T>
Plan BuildPlan() {
    Plan plan;
    if constexpr (!std::is_void_v<typename Element<T>::type>) {
        plan.shape =
            std::is_same_v<T, std::vector<typename Element<T>::type>> ? Plan::Shape::List : Plan::Shape::Map;
        plan.element = InnerPlan<typename Element<T>::type>();
    } else {
        static_assert(RevealsOnlySecrets<T>(),
                      "JsonMarkings<T>::revealed names a member that holds no secret");
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) {
                using D = decltype(member);
                using M = MemberType<T, D>;
                if constexpr (HoldsSecret<M>()) {
                    std::string_view name = binding_detail::JsonNameOf(D::name);
                    if (!IsRevealed<T>(name)) plan.members.push_back({name, InnerPlan<M>()});
                }
            });
    }
    return plan;
}

template <class T>
const Plan& PlanFor() {
    static const Plan plan = BuildPlan<T>();
    return plan;
}

}  // namespace redaction_detail

// Removes from `raw`, read as JSON shaped as T, every member T declares as a secret, wherever it
// stands; member names match without regard to case, as a lenient read would take them. Where the
// JSON has another shape than T's (an object for a list, a list for a record), every member under
// the name of a secret that T holds there is removed, at any depth of what differs.
template <class T>
void RedactAs(json::Value& raw) {
    using Shape = typename redaction_detail::Unwrapped<T>::type;
    static_assert(!redaction_detail::kIsSecret<Shape>, "a secret on its own has nothing left to print");
    if constexpr (redaction_detail::HoldsSecret<Shape>()) {
        redaction_detail::Apply(redaction_detail::PlanFor<Shape>(), raw);
    }
}

}  // namespace duvran::contracts
