#include "cli/kit/Arguments.h"

#include <cstdio>
#include <unordered_map>

#include "cli/base/Durations.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/grammars/KeyEncoding.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

constexpr Ticks kOneSecond = std::chrono::seconds(1);

CliError Usage(std::string message) {
    return CliError(ExitCodes::kUsage, std::move(message));
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

void AppendJoined(std::string& out, const std::optional<std::vector<std::optional<std::string>>>& items,
                  char separator) {
    out += Cells::Joined(contracts::TextsOf(items), std::string_view(&separator, 1));
}

bool HasAny(const std::optional<std::vector<std::optional<std::string>>>& items) {
    return items && !items->empty();
}

}  // namespace

bool Arguments::TryGrant(std::string_view text, contracts::Grant& grant, std::optional<CliError>& refusal) {
    grant = {};
    refusal.reset();
    const auto at = text.find('@');
    const std::string_view head = text.substr(0, at);
    const auto slash = head.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == head.size()) {
        refusal = Usage(Quoted(text) +
                        " isn't a grant: write it as project/role[@env,...], such as "
                        "finance/deployer@devtest,production.");
        return false;
    }
    grant.project = std::string(head.substr(0, slash));
    grant.role = std::string(head.substr(slash + 1));
    grant.environments = contracts::Elements(at == std::string_view::npos ? std::vector<std::string>{}
                                                                          : Split(text.substr(at + 1)));
    grant.integrations.emplace();
    grant.apis.emplace();
    return true;
}

bool Arguments::TryGrants(const std::vector<std::string>& grants, std::string_view integrations,
                          std::string_view apis, std::string_view extra,
                          std::vector<contracts::Grant>& result, std::optional<CliError>& refusal) {
    result.clear();
    refusal.reset();
    if ((!integrations.empty() || !apis.empty()) && grants.size() != 1) {
        refusal = CliError(
            ExitCodes::kUsage,
            std::string("--integrations and --apis need exactly one --grant: this command line has ") +
                (grants.empty() ? "none" : "several") + ".",
            std::vector<std::string>{std::string(extra)});
        return false;
    }
    std::vector<contracts::Grant> read;
    read.reserve(grants.size());
    const auto integrationList = Split(integrations);
    const auto apiList = Split(apis);
    for (const auto& text : grants) {
        contracts::Grant grant;
        if (!TryGrant(text, grant, refusal)) return false;
        grant.integrations = contracts::Elements(integrationList);
        grant.apis = contracts::Elements(apiList);
        read.push_back(std::move(grant));
    }
    result = std::move(read);
    return true;
}

std::string Arguments::Write(const contracts::Grant& grant) {
    std::string out = grant.project.value_or("") + "/" + grant.role.value_or("");
    if (HasAny(grant.environments)) {
        out += '@';
        AppendJoined(out, grant.environments, ',');
    }
    if (HasAny(grant.integrations)) {
        out += " integrations=";
        AppendJoined(out, grant.integrations, ',');
    }
    if (HasAny(grant.apis)) {
        out += " apis=";
        AppendJoined(out, grant.apis, ',');
    }
    return out;
}

std::string Arguments::Write(const std::vector<contracts::Grant>& grants, bool platformAdmin) {
    std::string out = platformAdmin ? "platform admin" : "";
    for (const auto& grant : grants) {
        if (!out.empty()) out += ' ';
        out += Write(grant);
    }
    return out;
}

bool Arguments::TryMoment(std::string_view text, std::string_view flag, duvran::Moment now,
                          duvran::Moment& moment, std::optional<CliError>& refusal) {
    refusal.reset();
    Ticks duration{};
    if (contracts::DurationGrammar::TryRead(text, duration)) {
        moment = now + duration;
        return true;
    }
    if (auto date = Date(text)) {
        moment = *date;
        return true;
    }
    moment = {};
    refusal = NotAMoment(text, flag);
    return false;
}

std::optional<duvran::Moment> Arguments::Since(std::string_view text, duvran::Moment now) {
    Ticks duration{};
    if (contracts::DurationGrammar::TryRead(text, duration)) return now - duration;
    return Date(text);
}

std::optional<duvran::Moment> Arguments::Date(std::string_view text) {
    text = text::Trim(text);
    if (auto moment = ParseIsoMoment(text)) return moment;
    // Offsets written as hours alone ("+02"); a text without an offset was read above, as UTC.
    if (auto stated = ParseIsoDateTimeOffset(text)) return stated->utc;
    return std::nullopt;
}

CliError Arguments::NotAMoment(std::string_view text, std::string_view flag) {
    return Usage(Quoted(text) + " isn't a duration or a date: write " + std::string(flag) +
                 " as a duration such as 90d or a date such as 2026-12-15.");
}

std::string Arguments::Moment(duvran::Moment moment) {
    constexpr std::int64_t kPerSecond = 10'000'000;
    const std::int64_t ticks = moment.time_since_epoch().count();
    std::int64_t seconds = ticks / kPerSecond;
    if (ticks % kPerSecond < 0) --seconds;
    const std::int64_t fraction = ticks - seconds * kPerSecond;
    // The whole seconds have no fraction, so the writer ends them in "Z" with nothing before it.
    std::string out = FormatIsoMoment(duvran::Moment(Ticks(seconds * kPerSecond)));
    out.pop_back();
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%07lldZ", static_cast<long long>(fraction));
    return out + digits;
}

bool Arguments::TryLength(std::string_view text, Ticks& duration) {
    return contracts::DurationGrammar::TryRead(text, duration);
}

bool Arguments::TryWindow(std::string_view since, std::string_view from, std::string_view to,
                          duvran::Moment now, TimeWindow& pairs, std::optional<CliError>& refusal) {
    pairs.clear();
    refusal.reset();
    if (!since.empty()) {
        if (!from.empty() || !to.empty()) {
            refusal = Usage("--since and --from/--to can't be used together.");
            return false;
        }
        Ticks duration{};
        if (!contracts::DurationGrammar::TryRead(since, duration)) {
            refusal = Usage(Durations::Refusal(since, "--since"));
            return false;
        }
        pairs.emplace_back("from", Moment(now - duration));
        return true;
    }
    TimeWindow read;
    const std::pair<std::string_view, std::string_view> given[] = {{"from", from}, {"to", to}};
    for (const auto& [name, text] : given) {
        if (text.empty()) continue;
        const auto moment = Since(text, now);
        if (!moment) {
            refusal = NotAMoment(text, name == "from" ? "--from" : "--to");
            return false;
        }
        read.emplace_back(std::string(name), Moment(*moment));
    }
    pairs = std::move(read);
    return true;
}

bool Arguments::TryRateLimit(std::string_view text, std::optional<contracts::RateLimit>& limit,
                             std::optional<CliError>& refusal) {
    limit.reset();
    refusal.reset();
    const auto slash = text.find('/');
    if (slash != std::string_view::npos && text.find('/', slash + 1) == std::string_view::npos) {
        const auto calls = Verb::ReadWholeNumber(text.substr(0, slash));
        Ticks window{};
        if (calls && *calls > 0 && contracts::DurationGrammar::TryRead(text.substr(slash + 1), window) &&
            window >= kOneSecond) {
            limit = contracts::RateLimit{.permitLimit = *calls, .window = window};
            return true;
        }
    }
    refusal =
        Usage(Quoted(text) + " isn't a rate limit. Write the calls, a slash and the window, such as 600/1m.");
    return false;
}

json::Value Arguments::Node(const contracts::RateLimit& limit) {
    json::Value::Object node;
    node.Append("permitLimit", json::Value::Number(limit.permitLimit));
    node.Append("window", json::Value::String(contracts::DurationGrammar::Write(limit.window)));
    return json::Value(std::move(node));
}

std::string Arguments::Write(const std::optional<contracts::RateLimit>& limit) {
    if (!limit) return "";
    return std::to_string(limit->permitLimit) + "/" + contracts::DurationGrammar::Write(limit->window);
}

std::optional<contracts::RateLimit> Arguments::ReadRateLimit(const json::Value* node) {
    if (node == nullptr || !node->IsObject()) return std::nullopt;
    // The record reads a missing member as zero: a limit names its calls.
    bool permits = false;
    for (const auto& [name, value] : node->AsObject())
        permits = permits || (text::EqualsIgnoreCase(name, "permitLimit") && !value.IsNull());
    if (!permits) return std::nullopt;
    try {
        auto limit = contracts::DuvranJson::Read<contracts::RateLimit>(*node, contracts::DuvranJson::Lenient);
        if (limit.window <= Ticks::zero()) return std::nullopt;
        return limit;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

bool Arguments::TryHeaders(const std::vector<std::string>& values, http::HeaderList& headers,
                           std::optional<CliError>& refusal) {
    headers.clear();
    refusal.reset();
    http::HeaderList read;
    std::unordered_map<std::string, std::size_t> byName;  // the name in upper case to its entry
    for (const auto& value : values) {
        const auto at = value.find_first_of(":=");
        if (at == std::string::npos || at == 0 || at + 1 == value.size()) {
            refusal = Usage(Quoted(value) + " isn't a header: write it as \"Name: value\" or name=value.");
            return false;
        }
        std::string name(text::Trim(std::string_view(value).substr(0, at)));
        std::string content(text::Trim(std::string_view(value).substr(at + 1)));
        const auto [entry, added] = byName.try_emplace(text::ToUpperInvariant(name), read.size());
        if (added) {
            read.emplace_back(std::move(name), std::move(content));
        } else {
            read[entry->second].second = std::move(content);
        }
    }
    headers = std::move(read);
    return true;
}

bool Arguments::TryClaimValue(std::string_view text, std::optional<CliError>& refusal) {
    refusal.reset();
    if (contracts::KeyEncoding::TryEncode(text)) return true;
    refusal = Usage(text.empty() ? "The claim value can't be empty." : "The claim value is too long.");
    return false;
}

std::vector<std::string> Arguments::Split(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text::Trim(text.substr(0, comma));
        if (!part.empty()) parts.emplace_back(part);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

std::vector<std::string> Arguments::Split(const std::vector<std::string>& values) {
    std::vector<std::string> parts;
    for (const auto& value : values) {
        for (auto& part : Split(value)) parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace duvran::cli
