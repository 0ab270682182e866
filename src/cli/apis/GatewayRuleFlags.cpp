/*
 * Turns the words of a gateway command into changes of the gateway's JSON spec. The constructor
 * makes the options, AddTo registers those same objects with a command, and Apply later reads them
 * back from the parse result and edits the spec in place. The helpers fall into three groups:
 * readers that take a missing option as not given, finders that either create the client
 * certificate rule or only look for it, and steps that each apply one value. A step reports a
 * refusal as a CliError, and the first one ends Apply with the earlier steps already in the spec.
 * The order of the steps in Apply matters, because later ones work on what earlier ones wrote.
 */
#include "cli/apis/GatewayRuleFlags.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/kit/Arguments.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/JsonRows.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/records/RequestSize.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using Object = json::Value::Object;
using Texts = std::vector<std::string>;

// Refusals worded in this code share the usage exit code through here; those that come from
// CertificateFiles or Arguments::TryRateLimit are passed on as they are.
CliError Usage(std::string message, std::optional<std::vector<std::string>> extra = std::nullopt,
               std::optional<std::vector<Fix>> fixes = std::nullopt) {
    return CliError(ExitCodes::kUsage, std::move(message), std::move(extra), std::move(fixes));
}

// A null option is one the constructor left out because the command makes no changes. It reads as
// not given, so Apply can ask for every option without knowing which kind of command it serves.
std::optional<std::string> TextOf(const cmdline::ParseResult& parse,
                                  const std::shared_ptr<Verb::TextOption>& option) {
    return option ? CommonOptions::Read(parse, *option) : std::nullopt;
}

// An option left out and one not made both come back as an empty list, so the loops in Apply
// simply do nothing.
Texts TextsOf(const cmdline::ParseResult& parse, const std::shared_ptr<Verb::TextsOption>& option) {
    return option ? CommonOptions::Read(parse, *option) : Texts{};
}

// The null test comes first because the --no- options exist only with changes.
bool Given(const cmdline::ParseResult& parse, const std::shared_ptr<Verb::FlagOption>& option) {
    return option && CommonOptions::Read(parse, *option);
}

// For the mode and the two limits an empty text counts as not given. The networks and the request
// size don't go through this test, since there an empty text means removal.
bool NotEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// The spec's "clientCertificate", made {"mode": "required"} when it is no object: an authority on
// a gateway without client certificate rules makes client certificates required.
Object& Rule(Object& spec) {
    // A value that is there but is no object, such as null, is replaced as a whole. The returned
    // reference points into the spec, so use it before members are added to or removed from the
    // spec.
    json::Value* rule = spec.Find("clientCertificate");
    if (rule == nullptr || !rule->IsObject()) {
        rule = &spec.Set("clientCertificate", json::Value(Object{{"mode", json::Value::String("required")}}));
    }
    return rule->AsObject();
}

// Creates both levels where needed: an empty spec becomes {"clientCertificate": {"mode":
// "required", "authorities": []}}. Call it only when an authority is about to be added, because
// merely asking may switch client certificates to required.
json::Value::Array& Authorities(Object& spec) {
    Object& rule = Rule(spec);
    json::Value* authorities = rule.Find("authorities");
    if (authorities == nullptr || !authorities->IsArray()) {
        authorities = &rule.Set("authorities", json::Value(json::Value::Array{}));
    }
    return authorities->AsArray();
}

// The first entry of that name; entries that are no objects are passed over.
Object* Named(json::Value::Array& authorities, std::string_view name) {
    // The pointer given back goes into the array and is good only until the array grows or
    // shrinks. The name is compared exactly, letter case included.
    for (json::Value& entry : authorities) {
        if (entry.IsObject() && JsonRows::Text(entry, "name") == name) return &entry.AsObject();
    }
    return nullptr;
}

// The authorities the spec already has, none made on the way.
json::Value::Array* ExistingAuthorities(Object& spec) {
    // Removal and revocation use this instead of Authorities: creating the rule for them would
    // make a gateway without one demand client certificates.
    json::Value* rule = spec.Find("clientCertificate");
    if (rule == nullptr || !rule->IsObject()) return nullptr;
    json::Value* authorities = rule->AsObject().Find("authorities");
    return authorities != nullptr && authorities->IsArray() ? &authorities->AsArray() : nullptr;
}

// Looks for options that contradict each other before anything in the spec is touched. The removed
// names come in already split, so that each can be compared with the name in front of an
// --authority value.
std::optional<CliError> Conflict(const cmdline::ParseResult& parse, const GatewayRuleFlags& flags,
                                 const Texts& removed) {
    // An empty limit isn't a conflict: --caller-limit "" together with --no-caller-limit passes
    // here, SetLimit then skips the empty text and the limit is removed.
    if (NotEmpty(TextOf(parse, flags.CallerLimit)) && Given(parse, flags.NoCallerLimit)) {
        return Usage("Use --caller-limit or --no-caller-limit, not both.");
    }
    if (NotEmpty(TextOf(parse, flags.SubscriptionLimit)) && Given(parse, flags.NoSubscriptionLimit)) {
        return Usage("Use --subscription-limit or --no-subscription-limit, not both.");
    }
    for (const auto& value : TextsOf(parse, flags.Authority)) {
        const auto equals = value.find('=');
        // A value without a name is passed over here because SetAuthority refuses it later with a
        // message that shows the right form.
        if (equals == std::string::npos || equals == 0) continue;
        const std::string name = value.substr(0, equals);
        if (std::find(removed.begin(), removed.end(), name) != removed.end()) {
            return Usage("Use --authority " + name + " or --remove-authority " + name + ", not both.");
        }
    }
    return std::nullopt;
}

// Adds one authority or replaces the certificates of the one with that name. For
// partner=a.pem,b.pem the name is partner and the certificates of both files go into one list, in
// the order of the files. The files are read even when Apply is asked to judge the words alone.
std::optional<CliError> SetAuthority(Object& spec, const std::string& value, std::string_view gateway,
                                     std::string_view baseDirectory) {
    // Only the first '=' separates, so a file name may hold further ones.
    const auto equals = value.find('=');
    const std::string name = equals == std::string::npos ? std::string() : value.substr(0, equals);
    const Texts files =
        equals == std::string::npos ? Texts{} : Arguments::Split(std::string_view(value).substr(equals + 1));
    // A missing '=' leaves both the name and the files empty, so this one test covers it along
    // with "=ca.pem", "partner=" and a name the document grammar doesn't allow.
    if (name.empty() || files.empty() || !contracts::DocumentNames::IsValid(name)) {
        return Usage("'" + value + "' isn't an --authority value: write it as NAME=CA.pem.", std::nullopt,
                     std::vector<Fix>{{"Example:", "duvran gateway set " + std::string(gateway) +
                                                       " --authority partner=partner-ca.pem"}});
    }
    // The blocks of all files are gathered before the spec is touched, so a missing file, or one
    // without a certificate, doesn't leave this authority half replaced.
    Texts certificates;
    for (const auto& file : files) {
        const std::string named = "File '" + file + "' of authority '" + name + "'";
        auto blocks = CertificateFiles::ReadPem(file, baseDirectory);
        if (!blocks) return CertificateFiles::Missing(named);
        if (blocks->empty()) return CertificateFiles::Lacking(named, CertificateFiles::Content::Certificate);
        // One file may hold several certificates; each block becomes its own entry in the list.
        for (auto& block : *blocks) certificates.push_back(std::move(block));
    }
    // Looked up only now that nothing can be refused any more, since this call may create the rule
    // and its list.
    json::Value::Array& authorities = Authorities(spec);
    if (Object* entry = Named(authorities, name)) {
        entry->Set("certificates", JsonRows::Strings(certificates));  // its revoked list stays
    } else {
        authorities.push_back(json::Value(
            Object{{"name", json::Value::String(name)}, {"certificates", JsonRows::Strings(certificates)}}));
    }
    return std::nullopt;
}

// A name the gateway doesn't have is no error, and entries that are no objects are kept. When the
// last authority goes, the empty list and the mode stay in the rule.
void RemoveAuthorities(Object& spec, const Texts& removed) {
    json::Value::Array* authorities = ExistingAuthorities(spec);
    if (removed.empty() || authorities == nullptr) return;
    std::erase_if(*authorities, [&removed](const json::Value& entry) {
        return entry.IsObject() &&
               std::find(removed.begin(), removed.end(), JsonRows::Text(entry, "name")) != removed.end();
    });
}

// A revocation's authority and the fingerprint of its certificate, as the words give them.
struct Revocation {
    // The part before the first '=', at least one character long; whether the gateway has such an
    // authority is checked in Revoke.
    std::string authority;
    // Comes from CertificateFiles::Fingerprint, whether the user named a file or wrote the
    // fingerprint itself.
    std::string fingerprint;
};

// Reads AUTHORITY=leaf.pem or AUTHORITY=SHA256 without looking at the spec, which is what lets
// Revoke check the words before there is a stored gateway. The revoke flag only selects the option
// name shown in the message.
std::variant<Revocation, CliError> ReadRevocation(const std::string& value, bool revoke,
                                                  std::string_view gateway, std::string_view baseDirectory) {
    const std::string option = revoke ? "--revoke-certificate" : "--unrevoke-certificate";
    const auto equals = value.find('=');
    // Refuses "leaf.pem", "=leaf.pem" and "partner=": no separator, no authority, no certificate.
    // In the last, '=' is at index 7 of 8 characters, so 7 + 1 equals the size.
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
        return Usage("'" + value + "' isn't a " + option +
                         " value: write it as AUTHORITY=leaf.pem or AUTHORITY=SHA256.",
                     std::nullopt,
                     std::vector<Fix>{{"Example:", "duvran gateway set " + std::string(gateway) + " " +
                                                       option + " partner=leaf.pem"}});
    }
    const std::string certificate = value.substr(equals + 1);
    auto fingerprint = CertificateFiles::Fingerprint(certificate, baseDirectory);
    if (!fingerprint)
        return Usage("'" + certificate + "' isn't a SHA-256 fingerprint or a certificate file.");
    return Revocation{value.substr(0, equals), std::move(*fingerprint)};
}

// Serves both directions: with revoke true the fingerprint is added to the authority's list, with
// false it is taken out.
std::optional<CliError> Revoke(Object& spec, const std::string& value, bool revoke, std::string_view gateway,
                               std::string_view baseDirectory, bool wordsAlone) {
    auto read = ReadRevocation(value, revoke, gateway, baseDirectory);
    if (auto* refusal = std::get_if<CliError>(&read)) return std::move(*refusal);
    // Stops after the words were read, so a malformed value or an unknown certificate is still
    // refused, while the lookup of the authority is skipped because the spec isn't the stored one.
    if (wordsAlone) return std::nullopt;
    const Revocation& revocation = std::get<Revocation>(read);
    const std::string& authority = revocation.authority;
    const std::string& fingerprint = revocation.fingerprint;
    json::Value::Array* authorities = ExistingAuthorities(spec);
    Object* entry = authorities ? Named(*authorities, authority) : nullptr;
    // Apply adds authorities before it gets here, so one command can add partner and revoke a
    // certificate of it. An authority removed by the same command is already gone and is refused
    // here.
    if (entry == nullptr) {
        return Usage(
            "Gateway '" + std::string(gateway) + "' has no authority '" + authority + "'.", std::nullopt,
            std::vector<Fix>{{"Add the authority with:", "duvran gateway set " + std::string(gateway) +
                                                             " --authority " + authority + "=CA.pem"}});
    }

    // The list is moved out of the spec, so the entry holds no usable list until Set puts the new
    // one back below; don't return in between. A stored value that is no array is replaced by a
    // fresh list.
    json::Value* stored = entry->Find("revoked");
    json::Value::Array revoked =
        stored != nullptr && stored->IsArray() ? std::move(stored->AsArray()) : json::Value::Array{};
    // Only the stored side is lowered, so a fingerprint stored in capitals still matches as long
    // as the one read from the words is in lower case.
    const auto same = std::find_if(revoked.begin(), revoked.end(), [&fingerprint](const json::Value& item) {
        return item.IsString() && text::AsciiLower(item.AsString()) == fingerprint;
    });
    // Revoking twice doesn't add a second entry, and unrevoking what isn't revoked changes no
    // entry, so the same command can be repeated.
    if (revoke && same == revoked.end()) revoked.push_back(json::Value::String(fingerprint));
    if (!revoke && same != revoked.end()) revoked.erase(same);
    entry->Set("revoked", json::Value(std::move(revoked)));
    return std::nullopt;
}

// Sets the limit under the given member, or does nothing for an absent or empty text, which leaves
// a stored limit in place.
std::optional<CliError> SetLimit(const std::optional<std::string>& text, Object& spec,
                                 std::string_view member) {
    if (!NotEmpty(text)) return std::nullopt;
    std::optional<contracts::RateLimit> limit;
    std::optional<CliError> refusal;
    // An empty optional would read as success to Apply, so this relies on TryRateLimit filling the
    // refusal whenever it gives false.
    if (!Arguments::TryRateLimit(*text, limit, refusal)) return refusal;
    spec.Set(std::string(member), Arguments::Node(*limit));
    return std::nullopt;
}

}  // namespace

// The five change options stay null without changes, and both AddTo and the readers test for that.
// The members are const, so which options exist is settled here for the life of the object.
GatewayRuleFlags::GatewayRuleFlags(bool changes)
    : ClientCertificate(
          Verb::Text("--client-certificate", "Client certificate: none, optional or required.")),
      Authority(
          Verb::Values("--authority",
                       "An authority whose client certificates the gateway accepts, as NAME=CA.pem[,CA.pem]. "
                       "Replaces that authority's CA certificates. Repeat for each authority.",
                       Verb::Place::Name)),
      CallerLimit(
          Verb::Text("--caller-limit",
                     "Calls allowed per caller address, as N/W, such as 600/1m. Each APIM instance counts "
                     "its own.")),
      SubscriptionLimit(
          Verb::Text("--subscription-limit",
                     "Calls allowed per subscription without its own limit, as N/W, such as 600/1m. "
                     "Counted across all APIM instances.")),
      UpstreamNetworks(
          Verb::Text("--upstream-networks",
                     "The address ranges its APIs may call, comma separated, or \"\" for anywhere.")),
      MaxRequestSize(
          Verb::Text("--max-request-size",
                     "The largest request body it accepts, such as 10MB, or \"\" for the platform's "
                     "limit.")),
      RemoveAuthority(changes
                          ? Verb::Values("--remove-authority",
                                         "Authority whose client certificates the gateway stops accepting. "
                                         "Repeat for each authority.",
                                         Verb::Place::Name)
                          : nullptr),
      RevokeCertificate(changes
                            ? Verb::Values("--revoke-certificate",
                                           "Client certificate the gateway refuses, as AUTHORITY=leaf.pem or "
                                           "AUTHORITY=SHA256 fingerprint. Repeat for each certificate.",
                                           Verb::Place::Name)
                            : nullptr),
      UnrevokeCertificate(changes
                              ? Verb::Values("--unrevoke-certificate",
                                             "Revoked client certificate the gateway accepts again, as "
                                             "AUTHORITY=leaf.pem or AUTHORITY=SHA256 fingerprint. Repeat for "
                                             "each certificate.",
                                             Verb::Place::Name)
                              : nullptr),
      NoCallerLimit(changes ? Verb::Flag("--no-caller-limit", "Remove the caller limit.") : nullptr),
      NoSubscriptionLimit(changes
                              ? Verb::Flag("--no-subscription-limit",
                                           "Remove the limit for subscriptions that set none of their own.")
                              : nullptr) {}

// The command gets the same shared objects that Apply later looks up in the parse result, so
// register them through the instance that will also apply them.
void GatewayRuleFlags::AddTo(cmdline::Command& command) const {
    command.Add(ClientCertificate);
    command.Add(Authority);
    command.Add(CallerLimit);
    command.Add(SubscriptionLimit);
    command.Add(UpstreamNetworks);
    command.Add(MaxRequestSize);
    if (RemoveAuthority) command.Add(RemoveAuthority);
    if (RevokeCertificate) command.Add(RevokeCertificate);
    if (UnrevokeCertificate) command.Add(UnrevokeCertificate);
    if (NoCallerLimit) command.Add(NoCallerLimit);
    if (NoSubscriptionLimit) command.Add(NoSubscriptionLimit);
}

std::optional<CliError> GatewayRuleFlags::Apply(const cmdline::ParseResult& parse, json::Value& spec,
                                                std::string_view gateway, std::string_view baseDirectory,
                                                bool wordsAlone) const {
    // A spec of the wrong kind is a mistake of the calling code, not of the user, so it throws
    // instead of giving a refusal.
    if (!spec.IsObject()) throw std::invalid_argument("a gateway spec must be a JSON object");
    Object& members = spec.AsObject();
    const Texts removed = Arguments::Split(TextsOf(parse, RemoveAuthority));
    // Has to come before the first change. It also guarantees that RemoveAuthorities below can't
    // take out an authority this command has just set.
    if (auto refusal = Conflict(parse, *this, removed)) return refusal;

    // The mode before the authorities, so that an authority added with a mode keeps that mode.
    if (const auto mode = TextOf(parse, ClientCertificate); NotEmpty(mode)) {
        // The comparison is exact, so "Required" is refused.
        if (*mode != "none" && *mode != "optional" && *mode != "required") {
            return Usage("'" + *mode +
                         "' isn't a --client-certificate value: use none, optional or required.");
        }
        // On a spec without the rule, Rule first creates it as required and this overwrites the
        // mode: --client-certificate optional with a new authority ends as optional.
        Rule(members).Set("mode", json::Value::String(*mode));
    }
    for (const auto& value : TextsOf(parse, Authority)) {
        if (auto refusal = SetAuthority(members, value, gateway, baseDirectory)) return refusal;
    }
    RemoveAuthorities(members, removed);
    // Revocations before unrevocations: both of one certificate in one command leave it accepted.
    for (const auto& value : TextsOf(parse, RevokeCertificate)) {
        if (auto refusal = Revoke(members, value, true, gateway, baseDirectory, wordsAlone)) return refusal;
    }
    for (const auto& value : TextsOf(parse, UnrevokeCertificate)) {
        if (auto refusal = Revoke(members, value, false, gateway, baseDirectory, wordsAlone)) return refusal;
    }

    if (auto refusal = SetLimit(TextOf(parse, CallerLimit), members, "callerLimit")) return refusal;
    if (auto refusal = SetLimit(TextOf(parse, SubscriptionLimit), members, "subscriptionLimit"))
        return refusal;
    // Conflict has already refused a limit given together with its removal, so these lines can't
    // undo a limit set just above.
    if (Given(parse, NoCallerLimit)) members.Remove("callerLimit");
    if (Given(parse, NoSubscriptionLimit)) members.Remove("subscriptionLimit");

    // Both are taken out before they are set, so a set one always ends up last.
    if (const auto networks = TextOf(parse, UpstreamNetworks)) {
        members.Remove("upstreams");
        if (!networks->empty()) {
            members.Append("upstreams",
                           json::Value(Object{{"networks", JsonRows::Strings(Arguments::Split(*networks))}}));
        }
    }
    // The parsed number only proves that the text is a size; the spec gets the text as typed, so
    // 10MB is stored as "10MB". The check comes before the removal, so a refused size leaves the
    // stored one in place.
    if (const auto size = TextOf(parse, MaxRequestSize)) {
        std::int64_t bytes = 0;
        if (!size->empty() && !contracts::RequestSize::TryParse(*size, bytes)) {
            return Usage(
                "'" + *size +
                "' isn't a --max-request-size value: write a number of bytes with an optional unit, such "
                "as 10MB.");
        }
        members.Remove("maxRequestSize");
        if (!size->empty()) members.Append("maxRequestSize", json::Value::String(*size));
    }
    return std::nullopt;
}

}  // namespace duvran::cli
