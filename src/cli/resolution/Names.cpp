/*
 * Splits and checks "project/name" arguments and builds display names. ValueRefusal and
 * KameletRefusal share RefusalOf and differ only in the rule for the name and its refusal text;
 * both Of overloads finish in Deleted, which adds the mark for records that are gone.
 */
#include "cli/resolution/Names.h"

#include "cli/documents/ValueRefusals.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/sources/PlaceholderGrammar.h"

namespace duvran::cli {

namespace {

// The project is checked before the name, so when both are bad only the project's refusal is
// returned.
template <class NameRule, class NameRefusal>
std::optional<std::string> RefusalOf(std::optional<std::string_view> text, NameRule isName,
                                     NameRefusal refusal) {
    const Names::Split split = Names::SplitProject(text);
    // A leading '/' gives an empty project, not an absent one, so it is still checked.
    if (split.Project && !contracts::DocumentNames::IsValid(*split.Project))
        return contracts::DocumentNames::Refusal(*split.Project);
    if (isName(split.Name)) return std::nullopt;
    return refusal(split.Name);
}

std::string Deleted(std::string name, bool exists) {
    if (!exists) name += " (deleted)";
    return name;
}

}  // namespace

Names::Split Names::SplitProject(std::optional<std::string_view> text) {
    const std::string_view whole = text.value_or("");
    // Only the first slash counts: "shop/db/url" gives project "shop" and name "db/url".
    const std::size_t slash = whole.find('/');
    if (slash == std::string_view::npos) return {std::nullopt, std::string(whole)};
    return {std::string(whole.substr(0, slash)), std::string(whole.substr(slash + 1))};
}

std::optional<std::string> Names::ValueRefusal(std::optional<std::string_view> text) {
    return RefusalOf(text, &contracts::ContractPatterns::IsName, &contracts::PlaceholderGrammar::NameRefusal);
}

std::optional<std::string> Names::KameletRefusal(std::optional<std::string_view> text) {
    return RefusalOf(text, &contracts::ContractPatterns::IsKameletName,
                     &contracts::DocumentNames::KameletNameRefusal);
}

std::string Names::Of(const contracts::RecordOwner& owner) {
    // Without a name the project is left out too, and a missing uid leaves an empty text.
    if (!owner.name) return Deleted(owner.uid.value_or(""), owner.exists);
    return Deleted(owner.project ? *owner.project + "/" + *owner.name : *owner.name, owner.exists);
}

std::string Names::Of(const contracts::EventPublisher& publisher) {
    // Unlike an owner, a publisher needs both parts; a name without its project falls back to the
    // uid.
    if (!publisher.project || !publisher.name) return Deleted(publisher.uid.value_or(""), publisher.exists);
    std::string name = *publisher.project + "/" + *publisher.name;
    if (publisher.kind == "api") {
        name = "api:" + name;
        // An API "orders" of "shop" at version 1.2.0 reads "api:shop/orders/1.2.0".
        if (publisher.version) name += "/" + *publisher.version;
    }
    return Deleted(std::move(name), publisher.exists);
}

bool Names::IsVersion(std::string_view text) {
    return SpecVersions::IsVersion(text);
}

std::string Names::VersionRefusal(std::string_view text) {
    return SpecVersions::VersionRefusal(text);
}

}  // namespace duvran::cli
