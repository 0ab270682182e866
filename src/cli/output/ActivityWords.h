// Activity items told in words, as the activity and audit views show them: one English sentence per
// change (from the request route or the flow the hub recorded, the change's diff and its outcome),
// the TARGET cell of the record it touched, and the two sides of its diff. Every operation is a pure
// function of one item or of its parts: nothing here talks to the hub, and no hub data makes one
// fail. A "place" is the environment a sentence names; empty when there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/api/ActivityItem.h"
#include "contracts/records/RecordRef.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class ActivityWords {
  public:
    // The record an item changed, its parts picked from the item's reference by kind. The kind
    // "text" marks an item without target.
    struct Target {
        std::optional<std::string> kind;
        std::optional<std::string> environment;
        std::optional<std::string> project;
        std::optional<std::string> integration;
        std::optional<std::string> name;
        std::optional<std::string> version;

        static Target Parse(const contracts::ActivityItem& item);
        bool IsText() const { return kind == "text"; }
        friend bool operator==(const Target&, const Target&) = default;
    };

    // The "before" and "after" values of a change diff, whatever their JSON kind (either may be null).
    struct SidePair {
        const json::Value& before;
        const json::Value& after;
    };

    using Diff = std::optional<json::Value>;

    // The sentence of one item; empty only for an item without action.
    static std::string Of(const contracts::ActivityItem& item);
    // The TARGET cell of a reference with the item's project; empty without a reference.
    static std::string TargetOf(const std::optional<contracts::RecordRef>& target,
                                const std::optional<std::string>& project);
    // The word sentences use for a kind: the kind itself when it is not a known kind.
    static std::string NounOf(std::string_view kind);

    // Change sides. Side gives the named side as an object (its "spec" when that is an object),
    // or null; Text and Raw read one member of a side, nothing for a missing or null member.
    static std::optional<SidePair> Sides(const Diff& diff);
    static const json::Value* Side(const Diff& diff, std::string_view name);
    // A string's contents, else the member's compact JSON text.
    static std::optional<std::string> Text(const json::Value* side, std::string_view member);
    // The member's compact JSON text (a string keeps its quotes), to tell whether a member changed.
    static std::optional<std::string> Raw(const json::Value* side, std::string_view member);

    // Route sentences.
    static bool IsSourceUpload(std::string_view method, std::string_view path);
    static std::string OfRoute(const contracts::ActivityItem& item, const Target& target,
                               std::string_view place, std::string_view method, std::string_view path);
    static std::string DocumentTitle(std::string_view verb, std::string_view noun, const Target& target,
                                     std::string_view place);
    static std::string DeploymentChange(std::string_view place, const Diff& diff);
    static std::string Undeployed(std::string_view place);
    static std::string ApiDeploymentChange(const Target& target, std::string_view place, const Diff& diff);
    static std::string AccessGranted(const Target& target);
    static std::string MemberRemoved(const Target& target);
    static std::optional<std::string> TwoFactorChange(const Target& target, const Diff& diff);
    static std::optional<std::string> AllowedNetworksChange(const Target& target, const Diff& diff);
    // " in <place>", or nothing without a place.
    static std::string In(std::string_view place);

    // Flow and outcome sentences.
    static std::optional<std::string> SignInAttempt(const contracts::ActivityItem& item);
    static bool IsSignInRoute(std::string_view action);
    // The route or flow sentence before the outcome is told.
    static std::string Done(const contracts::ActivityItem& item, const Target& target);
    static std::string OfFlow(const contracts::ActivityItem& item, const Target& target,
                              std::string_view place);
    static std::string AppliedDocument(const contracts::ActivityItem& item, const Target& target,
                                       std::string_view place);
    static std::string DeadLetters(std::string_view verb, const Diff& diff, std::string_view place);
    static std::optional<std::int64_t> DeadLetterCount(const Diff& diff);
    // The channel of a resent event's subject: what follows its first five dot-separated pieces.
    static std::optional<std::string> ChannelOf(const Diff& diff);
};

}  // namespace duvran::cli
