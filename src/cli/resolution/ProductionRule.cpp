#include "cli/resolution/ProductionRule.h"

#include <span>

#include "cli/client/ApiFailure.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/resolution/EnvironmentResolution.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

bool HoldsWhiteSpace(std::string_view word) {
    for (std::size_t at = 0; at < word.size();) {
        if (text::IsWhiteSpace(text::NextCodePoint(word, at))) return true;
    }
    return false;
}

const json::Value* MemberIgnoringCase(const json::Value& object, std::string_view name) {
    if (!object.IsObject()) return nullptr;
    for (const auto& [key, value] : object.AsObject()) {
        if (text::EqualsIgnoreCase(key, name)) return &value;
    }
    return nullptr;
}

// A body that doesn't read as the document counts as no spec, not as a failure.
std::optional<contracts::EnvironmentSpec> SpecOf(std::string_view body) {
    try {
        auto document = DuvranClient::Read<contracts::Document<contracts::EnvironmentSpec>>(body);
        return document.spec;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

constexpr std::string_view kMark[] = {"isProduction"};
constexpr std::string_view kAllowsLatest[] = {"protection", "allowLatestVersion"};

// The member at the path under "spec"; none when one on the way is missing.
const json::Value* SpecMember(const json::Value& document, std::span<const std::string_view> path) {
    const json::Value* at = MemberIgnoringCase(document, "spec");
    for (const std::string_view name : path) {
        if (at == nullptr) return nullptr;
        at = MemberIgnoringCase(*at, name);
    }
    return at;
}

// True only when the member at the path under "spec" is the JSON true.
bool SpecFlag(const json::Value& document, std::span<const std::string_view> path) {
    const json::Value* at = SpecMember(document, path);
    return at && at->IsBool() && at->AsBool();
}

bool SpecFlag(std::string_view body, std::span<const std::string_view> path) {
    try {
        return SpecFlag(json::Parse(body), path);
    } catch (const json::JsonError&) {
        return false;
    }
}

}  // namespace

// Only the mark is read, so a stored spec whose other members this client reads differently (a
// newer hub's duration form, say) still keeps its environment protected. Only the environment named,
// holding its spec, can say whether it is production, and only a boolean says it; a spec without the
// mark holds the hub's default, which is not production.
ProductionRule::Marked ProductionRule::MarkOf(std::string_view name, std::string_view body) {
    const std::optional<json::Value> document = RecordShape::Of("environment", {.id = std::string(name), .environment = std::string(name)}).Read(body);
    const json::Value* mark = document ? SpecMember(*document, kMark) : nullptr;
    if (!document || (mark != nullptr && !mark->IsBool()))
        return {Mark::Unknown, ApiFailure::UnreadableReply()};
    return {mark != nullptr && mark->AsBool() ? Mark::Production : Mark::NotProduction, std::nullopt};
}

ProductionRule::Latest ProductionRule::LatestRule(const Environment& environment) {
    switch (environment.Production.Value) {
        case Mark::NotProduction:
            return Latest::Allowed;
        case Mark::Production:
            return environment.AllowsLatest ? Latest::Allowed : Latest::Refused;
        case Mark::Unknown:
            break;
    }
    return Latest::Unknown;
}

std::optional<CliError> ProductionRule::Check(DuvranClient& client, const cmdline::ParseResult& parse,
                                              const ResolvedEnvironment& environment,
                                              std::string_view optionName, std::stop_token cancel) {
    if (environment.WasNamed) return std::nullopt;
    ApiResponse reply = client.Get(Routes::Environment(environment.Value.Value), cancel);
    if (!reply.Ok()) return reply.Error;
    const Marked marked = MarkOf(environment.Value.Value, reply.Body);
    if (marked.Value == Mark::Unknown) return marked.Error;
    std::size_t optionsEnd = std::string::npos;
    const std::string typed = Typed(parse, &optionsEnd);
    return EnvironmentResolution::TryUseForWrite(environment, marked.Value == Mark::Production, typed,
                                                 optionName, optionsEnd);
}

ProductionRule::Environment ProductionRule::Read(DuvranClient& client, std::string_view name,
                                                 std::stop_token cancel) {
    ApiResponse reply = client.Get(Routes::Environment(name), cancel);
    if (!reply.Ok()) {
        if (reply.Status == 404) return {};
        return {std::nullopt, false, {Mark::Unknown, reply.Error}};
    }
    Marked marked = MarkOf(name, reply.Body);
    if (marked.Value == Mark::Unknown) return {std::nullopt, false, std::move(marked)};
    const bool production = marked.Value == Mark::Production;
    return {SpecOf(reply.Body), production, std::move(marked), SpecFlag(reply.Body, kAllowsLatest)};
}

std::string ProductionRule::Typed(const cmdline::ParseResult& parse, std::size_t* optionsEnd) {
    std::string line = "duvran";
    if (optionsEnd != nullptr) *optionsEnd = std::string::npos;
    for (const auto& token : parse.Tokens()) {
        if (token.Kind == cmdline::TokenKind::DoubleDash && optionsEnd != nullptr) *optionsEnd = line.size();
        line += ' ';
        if (token.Text.empty() || HoldsWhiteSpace(token.Text)) {
            line += '"' + token.Text + '"';
        } else {
            line += token.Text;
        }
    }
    return line;
}

}  // namespace duvran::cli
