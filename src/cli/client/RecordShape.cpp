#include "cli/client/RecordShape.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "contracts/api/Document.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/Ulid.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::ConfigurationKinds;
using contracts::RecordName;

// What a member holds as a name: its text (a number, its digits); none for null, an empty text or
// a member left out, which name nothing. Anything else is no name, and names no record asked for.
struct Said {
    bool Names = false;
    bool Readable = true;
    std::string_view Text;
};

Said SaidBy(const json::Value& member) {
    if (member.IsUndefined() || member.IsNull()) return {};
    if (member.IsString()) return member.AsString().empty() ? Said{} : Said{true, true, member.AsString()};
    if (member.IsNumber()) return {true, true, member.AsNumberText()};
    return {true, false, {}};
}

constexpr std::size_t kLongestAddress = 1024;

// The kinds whose records are named by their id (a role's or a provider's id is its name, a user's
// and an agent's the hub's key of it): the id is the name, and a name beside it the hub's own. Any
// other record is named by its name, and its id is the hub's own unless it is made of its names.
constexpr std::array<std::string_view, 8> kNamedById = {"project", "environment", "role",  "provider",
                                                        "user",    "gateway",     "agent", "api-key"};

bool NamedById(const std::vector<std::string>& kinds) {
    return !kinds.empty() &&
           std::find(kNamedById.begin(), kNamedById.end(), kinds.front()) != kNamedById.end();
}

bool IsSeparator(char ch) {
    return ch == '.' || ch == '/' || ch == ':' || ch == '@';
}

// The kinds of record named by their version where they carry no name of their own.
constexpr std::array<std::string_view, 3> kNamedByVersion = {"integration-version", "api-version",
                                                             "api-deployment"};

bool IsOneOf(std::string_view kind, std::span<const std::string_view> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The kinds whose names are value names, which may hold dots.
constexpr std::array<std::string_view, 5> kValueKinds = {"variable", "secret", "integration-variable",
                                                         "integration-secret", "platform-secret"};

// The names that place a record, each the row's own where it carries it, else the one asked by, in
// the order the hub joins them in front of the record's own name.
struct Place {
    std::string_view Environment;
    std::string_view Project;
    std::string_view Integration;
    std::string_view Api;
};

std::string_view OwnOrAsked(std::string_view carried, const std::optional<std::string>& asked) {
    return !carried.empty() ? carried : asked ? std::string_view(*asked) : std::string_view();
}

// Whether a text is a name a record of the kind may have.
bool IsNameOfKind(std::string_view kind, std::string_view name) {
    if (IsOneOf(kind, kValueKinds)) return contracts::ContractPatterns::IsName(name);
    if (IsOneOf(kind, kNamedByVersion)) return contracts::DocumentNames::IsApiVersionName(name);
    return contracts::DocumentNames::IsValid(name);
}

// The record's own name inside an id made of its names: the id begins with the record's place, each
// of its names once and at the front only, and what follows is the own name, separators and all. A
// place that has a project holds it (a version's, its integration or API instead). None for an id
// that doesn't begin with the record's place (a ULID, "7f3a9c", another project's address), and none
// where what follows is no name a record of the kind may have, unless it is the very name asked.
std::optional<std::string_view> OwnNameInside(std::string_view id, const Place& place, std::string_view kind,
                                              std::string_view asked = {}) {
    if (id.size() > kLongestAddress) return std::nullopt;
    const std::array<std::string_view, 4> names = {place.Environment, place.Project, place.Integration, place.Api};
    std::array<bool, 4> used{};
    bool any = false;
    for (bool cut = true; cut;) {
        cut = false;
        std::size_t best = names.size();
        for (std::size_t at = 0; at < names.size(); ++at) {
            const std::string_view name = names[at];
            if (used[at] || name.empty() || id.size() <= name.size() + 1 || !id.starts_with(name) ||
                !IsSeparator(id[name.size()]))
                continue;
            if (best == names.size() || name.size() > names[best].size()) best = at;
        }
        if (best == names.size()) break;
        // One text that places it twice (a project and an integration of one name) is used up once.
        for (std::size_t at = 0; at < names.size(); ++at) used[at] = used[at] || names[at] == names[best];
        id.remove_prefix(names[best].size() + 1);
        any = cut = true;
    }
    if (!any) return std::nullopt;
    const bool byVersion = IsOneOf(kind, kNamedByVersion) && (!place.Integration.empty() || !place.Api.empty());
    const auto holds = [&](std::size_t at) { return names[at].empty() || used[at]; };
    if (byVersion ? !(holds(2) && holds(3)) : !holds(1)) return std::nullopt;
    if (id.empty() || (id != asked && !IsNameOfKind(kind, id))) return std::nullopt;
    return id;
}

// Whether the id holds a separator: names joined, whatever names they are.
bool IsJoined(std::string_view id) {
    return std::any_of(id.begin(), id.end(), IsSeparator);
}

// The record's own name, which its id is or holds: the id or the name asked by, else (an API's
// deployment goes by no name) its version.
const std::optional<std::string>& OwnName(const RecordShape::Asked& asked) {
    return asked.id ? asked.id : asked.name ? asked.name : asked.version;
}

// What the command asked for by a name that places the record (or by its uid), if it asked by it.
std::optional<std::string> PlacedBy(const RecordShape::Asked& asked, RecordName name) {
    switch (name) {
        case RecordName::project:
            return asked.project;
        case RecordName::environment:
            return asked.environment;
        case RecordName::integration:
            return asked.integration;
        case RecordName::api:
            return asked.api;
        case RecordName::version:
            return asked.version;
        case RecordName::stream:
            return asked.stream;
        case RecordName::seq:
            return asked.seq ? std::optional<std::string>(std::to_string(*asked.seq)) : std::nullopt;
        case RecordName::uid:
            // The hub's unique identifier: asked by it, no other record carries it.
            return asked.uid;
        case RecordName::traceId:
            return asked.traceId;
        case RecordName::id:
        case RecordName::name:
            break;
    }
    return std::nullopt;
}

// Whether a text the reply says for a name is the one asked: a trace's id is hexadecimal, which the
// command line reads in any case and the hub may write in either; every other name is exact.
bool SaysAsked(RecordName name, std::string_view said, std::string_view asked) {
    return name == RecordName::traceId ? text::EqualsIgnoreCase(said, asked) : said == asked;
}

// What a reply says by the record's own names (its id and its name, its uid, a nameless record's
// version): whether one of them is the one the command asked by. Two spellings of one member that
// say two texts say nothing a reader could be held to. An id made of names (its record's place and
// its own name joined) names the record inside it: one whose own name is another is another record's,
// whatever else the reply says; only an id made of no names is the hub's own.
class OwnNames {
  public:
    OwnNames(const RecordShape::Asked& asked, std::string_view kind, bool keyMayBeLeftOut, bool idIsTheHubs,
             bool idIsTheName)
        : asked_(asked),
          kind_(kind),
          idIsTheName_(idIsTheName && asked.id && !asked.id->empty()),
          byName_(asked.id || asked.name),
          byVersion_(!byName_ && asked.version),
          byKey_(!keyMayBeLeftOut && (asked.uid || asked.traceId)),
          idIsTheHubs_(idIsTheHubs) {}

    // Whether the command asked by a name that the reply must carry to be the record.
    bool Asked() const { return byName_ || byVersion_ || byKey_; }
    // Whether the id names another record than the one asked for: its own name inside it is another.
    bool Foreign() const { return IdSays() == Id::Another; }
    // Whether the reply is the record asked for by its names: one of them is the asked one; or, for a
    // record named by its name, it leaves its name out and carries an id of the hub's own, which
    // names nothing else.
    bool Matched() const {
        const Id id = IdSays();
        if (id == Id::Another) return false;
        return matched_ || id == Id::Asked ||
               (idIsTheHubs_ && byName_ && id == Id::TheHubs &&
                !said_[static_cast<std::size_t>(RecordName::name)]);
    }

    // False when the member says another text than another spelling of it said.
    bool Saw(RecordName name, std::string_view text, bool isText) {
        std::optional<std::string_view>& said = said_[static_cast<std::size_t>(name)];
        if (said) return *said == text;
        said = text;
        switch (name) {
            case RecordName::id:
                idIsText_ = isText;
                break;
            case RecordName::name:
                matched_ = matched_ || Named(text);
                break;
            case RecordName::uid:
                matched_ = matched_ || (asked_.uid && text == *asked_.uid);
                break;
            case RecordName::traceId:
                matched_ = matched_ || (asked_.traceId && SaysAsked(name, text, *asked_.traceId));
                break;
            case RecordName::version:
                // A version's name is its version; a nameless record goes by its version.
                matched_ = matched_ || (asked_.version && text == *asked_.version && (byVersion_ || Named(text)));
                break;
            default:
                break;
        }
        return true;
    }

  private:
    // What the id says of the record: nothing (none, or names joined that aren't the record's place),
    // the record asked, another record, or a name of the hub's own.
    enum class Id : std::uint8_t { Nothing, Asked, Another, TheHubs };

    Id IdSays() const {
        const std::optional<std::string_view>& id = said_[static_cast<std::size_t>(RecordName::id)];
        if (!id) return Id::Nothing;
        if (Named(*id)) return Id::Asked;
        // A record named by its id is no other than the one its id names, whatever name it says.
        if (idIsTheName_) return Id::Another;
        if (!idIsText_) return Id::TheHubs;
        const auto text = [this](RecordName name) {
            const std::optional<std::string_view>& said = said_[static_cast<std::size_t>(name)];
            return said ? *said : std::string_view();
        };
        const std::optional<std::string>& self = OwnName(asked_);
        const Place place = {OwnOrAsked(text(RecordName::environment), asked_.environment),
                             OwnOrAsked(text(RecordName::project), asked_.project),
                             OwnOrAsked(text(RecordName::integration), asked_.integration),
                             OwnOrAsked(text(RecordName::api), asked_.api)};
        if (const std::optional<std::string_view> inside =
                OwnNameInside(*id, place, kind_, self ? std::string_view(*self) : std::string_view())) {
            if (!self) return Id::Nothing;
            return *inside == *self ? Id::Asked : Id::Another;
        }
        // Names joined that place it nowhere asked are no name of the hub's own either.
        return IsJoined(*id) ? Id::Nothing : Id::TheHubs;
    }

    bool Named(std::string_view text) const {
        return (asked_.id && text == *asked_.id) || (asked_.name && text == *asked_.name);
    }

    const RecordShape::Asked& asked_;
    std::string_view kind_;
    bool idIsTheName_;
    bool byName_;
    bool byVersion_;
    bool byKey_;
    bool idIsTheHubs_;
    bool matched_ = false;
    bool idIsText_ = false;
    // What each member said, in the reply held (which outlives the check).
    std::array<std::optional<std::string_view>, contracts::kRecordNameMembers.size()> said_{};
};

// Whether the member says one of the kinds (a kind word is text, compared exactly); any kind word
// where the record may be of any kind.
bool IsKind(const json::Value& member, const std::vector<std::string>& kinds) {
    if (member.IsUndefined() || member.IsNull()) return true;
    if (!member.IsString()) return false;
    if (kinds.empty()) return true;
    return std::find(kinds.begin(), kinds.end(), member.AsString()) != kinds.end();
}

bool IsApiVersion(const json::Value& member) {
    if (member.IsUndefined() || member.IsNull()) return true;
    return member.IsString() && member.AsString() == ConfigurationKinds::ApiVersion;
}

// The name a member of a reply spells, without regard to case.
bool SpelledName(std::string_view member, RecordName& name) {
    for (std::size_t at = 0; at < contracts::kRecordNameMembers.size(); ++at) {
        if (text::EqualsIgnoreCase(member, contracts::kRecordNameMembers[at])) {
            name = static_cast<RecordName>(at);
            return true;
        }
    }
    return false;
}

const contracts::RecordNames kDocumentNames = contracts::NamesOf<contracts::Document<json::Value>>();

// The text each of the names a record's description gives it says in a reply, its member read
// without regard to case; empty where the reply says none. A member spelled twice says what the
// later spelling says, as the binding reads it.
using SaidNames = std::array<std::string_view, contracts::kRecordNameMembers.size()>;

SaidNames NamesSaid(const json::Value& record, contracts::RecordNames members) {
    SaidNames said{};
    if (!record.IsObject()) return said;
    for (const auto& [member, value] : record.AsObject()) {
        RecordName name{};
        if (!SpelledName(member, name) || !members.Has(name)) continue;
        const Said text = SaidBy(value);
        if (text.Names && text.Readable) said[static_cast<std::size_t>(name)] = text.Text;
    }
    return said;
}

}  // namespace

RecordShape RecordShape::Of(std::string_view kind, Asked asked) {
    return RecordShape{{std::string(kind)}, std::move(asked), kDocumentNames, true};
}

RecordShape RecordShape::Integration(Asked asked) {
    return RecordShape{std::vector<std::string>(ConfigurationKinds::Integrations.begin(),
                                                ConfigurationKinds::Integrations.end()),
                       std::move(asked), kDocumentNames, true};
}

RecordShape RecordShape::Settings() {
    return Of("settings", {});
}

RecordShape RecordShape::Environment(std::string_view name) {
    return Of("environment", {.id = std::string(name), .environment = std::string(name)});
}

RecordShape RecordShape::Project(std::string_view name) {
    return Of("project", {.id = std::string(name), .project = std::string(name)});
}

RecordShape RecordShape::OrKind(std::string kind) const {
    RecordShape more = *this;
    more.Kinds.push_back(std::move(kind));
    return more;
}

RecordShape RecordShape::AsAnswer() const {
    RecordShape answer = *this;
    answer.Answer = true;
    return answer;
}

RecordShape RecordShape::WithoutSpec() const {
    RecordShape flat = *this;
    flat.HasSpec = false;
    return flat;
}

bool RecordShape::Holds(const json::Value& reply) const {
    if (!reply.IsObject()) return false;
    // Replies are bound without regard to the case of member names, so every spelling of a member
    // counts: each must say what the record is. The spec is edited where it stands, as "spec": one
    // spelled otherwise would leave the edit without it.
    bool spec = false;
    const std::string_view kind = Kinds.empty() ? std::string_view() : std::string_view(Kinds.front());
    // A provider is keyed by its name, beside which its id may be the hub's own.
    OwnNames own(Names, kind, KeyMayBeLeftOut, Answer && !Kinds.empty() && !NamedById(Kinds),
                 NamedById(Kinds) && kind != "provider");
    for (const auto& [member, value] : reply.AsObject()) {
        if (HasSpec && text::EqualsIgnoreCase(member, "spec")) {
            if (member != "spec" || !value.IsObject()) return false;
            spec = true;
            continue;
        }
        if (text::EqualsIgnoreCase(member, "kind")) {
            if (!IsKind(value, Kinds)) return false;
            continue;
        }
        if (text::EqualsIgnoreCase(member, "apiVersion")) {
            if (!IsApiVersion(value)) return false;
            continue;
        }
        RecordName name{};
        if (!SpelledName(member, name) || !Members.Has(name)) continue;
        const Said said = SaidBy(value);
        if (!said.Names) continue;
        if (!said.Readable) return false;
        // A name that places the record is the asked one wherever the reply carries it. The id and
        // the name are two names of the record: one of them is enough, the other is the hub's own.
        if (const std::optional<std::string> placed = PlacedBy(Names, name);
            placed && !SaysAsked(name, said.Text, *placed))
            return false;
        if (!own.Saw(name, said.Text, value.IsString())) return false;
    }
    if (HasSpec && !spec) return false;
    // An id that names another record is another record's, asked by its name or not; asked by a
    // name, a reply that carries none of the record's names, or only others, is another record.
    if (own.Foreign()) return false;
    return !own.Asked() || own.Matched();
}

std::string RecordShape::NameOf(const json::Value& record) const {
    const SaidNames said = NamesSaid(record, Members);
    const auto text = [&said](RecordName name) { return said[static_cast<std::size_t>(name)]; };
    return NameOf(Carried{text(RecordName::id), text(RecordName::name), text(RecordName::project),
                          text(RecordName::environment), text(RecordName::integration), text(RecordName::api),
                          text(RecordName::version)});
}

std::string RecordShape::MemberText(const json::Value& record, RecordName name) {
    contracts::RecordNames one;
    one.Add(name);
    return std::string(NamesSaid(record, one)[static_cast<std::size_t>(name)]);
}

std::string RecordShape::NameOf(const Carried& carried) const {
    const std::string_view kind = Kinds.empty() ? std::string_view() : std::string_view(Kinds.front());
    // A provider is keyed by its name, which its list shows: its id only where it carries none.
    if (kind == "provider") return std::string(!carried.Name.empty() ? carried.Name : carried.Id);
    if (NamedById(Kinds)) return std::string(!carried.Id.empty() ? carried.Id : carried.Name);
    // A version, an API version and an API's deployment are named by their version, as identity asks
    // for them; a name beside it is the integration's or the API's.
    if (IsOneOf(kind, kNamedByVersion) && !carried.Version.empty()) return std::string(carried.Version);
    if (!carried.Name.empty()) return std::string(carried.Name);
    if (kind == "deployment" && !carried.Integration.empty()) return std::string(carried.Integration);
    const Place place = {OwnOrAsked(carried.Environment, Names.environment),
                         OwnOrAsked(carried.Project, Names.project),
                         OwnOrAsked(carried.Integration, Names.integration), OwnOrAsked(carried.Api, Names.api)};
    return std::string(OwnNameInside(carried.Id, place, kind).value_or(std::string_view()));
}

std::optional<json::Value> RecordShape::Read(std::string_view body) const {
    try {
        json::Value reply = json::Parse(body);
        if (!Holds(reply)) return std::nullopt;
        return reply;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace duvran::cli
