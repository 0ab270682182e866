/*
 * Walks the hub's paged lists and words the hint for reading the next page. EachRow is the core:
 * it gets a page, has RowsOfPage check it whole, hands on its rows, then asks PageTrail about the
 * next link before ReadAgainAfterWait fetches it. EachRecord adds a shape check per row, and
 * ReadAll joins the rows into one body. A failed or unreadable page ends the walk, but the rows of
 * the pages before it have already gone to the callback. The remaining functions turn position
 * options into query pairs, and links back into options.
 */
#include "cli/client/Pages.h"

#include <cstdint>

#include "cli/base/Cancellation.h"
#include "cli/client/LinkHeader.h"
#include "cli/client/Url.h"
#include "cli/output/Paging.h"
#include "cli/output/Records.h"

namespace duvran::cli {

namespace {

std::optional<NextPageHint> Hint(const std::optional<std::string>& next, std::string leadIn) {
    if (!next) return std::nullopt;
    // "after" wins when a link has both. "?limit=20&after=7" gives --after with 7; a link with
    // neither gives --before with an empty value.
    if (auto after = LinkHeader::QueryValue(*next, "after"))
        return NextPageHint{std::move(leadIn), "--after", *after};
    return NextPageHint{std::move(leadIn), "--before", LinkHeader::QueryValue(*next, "before").value_or("")};
}

void Write(Shell& shell, const cmdline::ParseResult& parse, const std::optional<NextPageHint>& hint) {
    if (!hint) return;
    static constexpr std::string_view kPositions[] = {"--before", "--after"};
    const Paging::Pair next[] = {{hint->Option, hint->Value}};
    Paging::WriteNext(shell, parse, hint->LeadIn, next, kPositions);
}

bool IsNewer(const std::optional<std::string>& next) {
    // A present but empty "after" counts, as it does in Hint, so the word newer and the option
    // --after go together.
    return next && LinkHeader::QueryValue(*next, "after").has_value();
}

// The rows of one page: its "items" when that is an array, none when "items" is missing, null or
// of another kind. A body that is not JSON (a proxy's login page, JSON nested past the reader's
// depth), a top-level value that is not an object, or a row that is not an object gives nothing:
// the page is checked whole before any of its rows goes on, so no half list is ever printed. With
// `leftOut`, rows that are not objects are taken out of the page and counted instead, but for a null
// row, which no listing takes for anything but a page that doesn't read.
std::optional<json::Value> RowsOfPage(std::string_view body, std::size_t* leftOut) {
    json::Value page;
    try {
        page = json::Parse(body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    if (!page.IsObject()) return std::nullopt;
    json::Value* items = page.AsObject().Find("items");
    if (items == nullptr || !items->IsArray()) return json::Value(json::Value::Array{});
    // The erase keeps null rows so that the loop below refuses the page. The count is added to
    // what earlier pages left, and stays added even when this page is then refused.
    if (leftOut != nullptr) {
        *leftOut += std::erase_if(items->AsArray(),
                                  [](const json::Value& row) { return !row.IsObject() && !row.IsNull(); });
    }
    for (const json::Value& row : items->AsArray()) {
        if (!row.IsObject()) return std::nullopt;
    }
    return std::move(*items);
}

}  // namespace

PageTrail::PageTrail(const DuvranClient& client, std::string_view first) {
    // When the server's address does not parse, origin_ stays empty and MayFollow refuses links
    // that name a host.
    if (auto server = Url::Parse(client.Server())) {
        origin_ = server->Origin();
        scheme_ = server->Scheme;
    }
    // The first route counts as read, so a link back to it in the same spelling is refused.
    read_.emplace(first);
}

bool PageTrail::MayFollow(std::string_view next) {
    if (read_.size() >= Pages::kMostPages) return false;
    // Relative links skip the origin comparison. One starting with "//" names a host but no
    // scheme, so it borrows the server's before it is parsed.
    if (next.starts_with("//") || Url::HasScheme(next)) {
        auto url = Url::Parse(next.starts_with("//") ? scheme_ + ":" + std::string(next) : std::string(next));
        if (!url || !origin_ || url->Origin() != *origin_) return false;
    }
    // A link is recorded as it is allowed, so asking about the same one again gives false.
    return read_.emplace(next).second;
}

ApiResponse Pages::EachRecord(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                              std::stop_token cancel, const RecordShape& shape,
                              const std::function<void(json::Value& row)>& row) {
    return EachRow(client, route, wait, std::move(cancel), [&](json::Value& each) {
        // Thrown inside EachRow's row loop, this ends the whole read; rows before it, even of the
        // same page, have already been handed on.
        if (!shape.Holds(each))
            throw json::JsonError("A row of the list isn't a record the list holds.",
                                  json::JsonError::PathInMessage::Omitted);
        row(each);
    });
}

ApiResponse Pages::EachRow(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                           std::stop_token cancel, const std::function<void(json::Value& row)>& row,
                           std::size_t* leftOut) {
    PageTrail trail(client, route);
    ApiResponse reply = client.Get(route, cancel);
    for (;;) {
        if (!reply.Ok()) return reply;
        {
            // The block ends before the next request, so this page's rows are freed before a wait
            // that can last a minute.
            std::optional<json::Value> page = RowsOfPage(reply.Body, leftOut);
            if (!page) return ApiResponse::Failed(ApiFailure::UnreadableReply());
            // The page's text is done with once it is read; the rows go on one by one.
            reply.Body = {};
            for (json::Value& each : page->AsArray()) row(each);
        }
        if (!reply.Next) return reply;
        if (!trail.MayFollow(*reply.Next)) return ApiResponse::Failed(ApiFailure::UnreadableReply());
        std::string next = std::move(*reply.Next);
        reply = ReadAgainAfterWait(client, next, wait, cancel);
    }
}

ApiResponse Pages::ReadAll(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                           std::stop_token cancel, std::size_t* leftOut,
                           const std::function<void(const json::Value& row)>& read) {
    // The rows go on as the hub wrote them: members in their order, numbers in their own text.
    std::string rows;
    ApiResponse reply = EachRow(
        client, route, wait, std::move(cancel),
        [&](json::Value& row) {
            if (read) read(row);
            // A row is an object, at least "{}", so rows is empty just before the first one and no
            // comma leads.
            if (!rows.empty()) rows += ',';
            rows += Records::Compact(row);
        },
        leftOut);
    // A failed page keeps its own body, and the rows gathered so far are dropped.
    if (reply.Ok()) reply.Body = "{\"items\":[" + rows + "]}";
    return reply;
}

void Pages::WarnLeftOut(Shell& shell, std::size_t count) {
    if (count == 0) return;
    shell.Warn("The hub listed " + ApiFailure::Counted(static_cast<std::int64_t>(count), "item") +
               (count == 1 ? " that is not a JSON object: it is" : " that are not JSON objects: they are") +
               " left out.");
}

ApiResponse Pages::ReadAgainAfterWait(DuvranClient& client, std::string_view route,
                                      animation::IWaitClock& wait, std::stop_token cancel) {
    ApiResponse reply = client.Get(route, cancel);
    if (reply.Status != 429 || !reply.RetryAfter || reply.RetryAfter->Wait > kLongestWait) return reply;
    // Rounded up so that the wait is not shorter than asked: 1.2 ms becomes 2.
    auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(reply.RetryAfter->Wait, Ticks::zero()));
    wait.Delay(milliseconds.count(), cancel);
    if (cancel.stop_requested()) throw OperationCancelled();
    // This answer is final: a second 429 comes back as it is.
    return client.Get(route, cancel);
}

bool Pages::TryPosition(const std::optional<std::string>& before, const std::optional<std::string>& after,
                        const std::optional<std::string>& order, std::vector<QueryPair>& query,
                        std::optional<CliError>& error) {
    if (before && after) {
        error = CliError(ExitCodes::kUsage, "--before and --after can't be used together.");
        return false;
    }
    if (order && *order != "newest" && *order != "oldest") {
        error = CliError(ExitCodes::kUsage, "--order accepts newest or oldest, not '" + *order + "'.");
        return false;
    }
    // Replaces what query held, so a caller has to add its other pairs afterwards. On a refusal
    // query is left as it was.
    query = {{"before", before}, {"after", after}, {"order", order}};
    return true;
}

bool Pages::TryPosition(const cmdline::ParseResult& parse, const cmdline::Option<std::string>& before,
                        const cmdline::Option<std::string>& after, const cmdline::Option<std::string>& order,
                        std::vector<QueryPair>& query, std::optional<CliError>& error) {
    auto typed = [&parse](const cmdline::Option<std::string>& option) -> std::optional<std::string> {
        if (!parse.Find(option)) return std::nullopt;
        return parse.GetValue(option);
    };
    return TryPosition(typed(before), typed(after), typed(order), query, error);
}

bool Pages::Narrows(std::span<const QueryPair> query) {
    for (const auto& [key, value] : query) {
        // A before or after with text counts as narrowing: limit=20 with order=oldest gives false,
        // and adding before=5 gives true.
        if (value && !value->empty() && key != "limit" && key != "order" && key != "withBody") return true;
    }
    return false;
}

std::optional<NextPageHint> Pages::HintOf(const std::optional<std::string>& next, std::string_view noun) {
    // Without a link the text built here says older, but Hint returns none and the text is
    // dropped.
    return Hint(next,
                "To read " + std::string(IsNewer(next) ? "newer " : "older ") + std::string(noun) + ", run:");
}

std::optional<NextPageHint> Pages::HintByKeyOf(const std::optional<std::string>& next,
                                               std::string_view noun) {
    return Hint(next, "To read more " + std::string(noun) + ", run:");
}

void Pages::WriteNext(Shell& shell, const cmdline::ParseResult& parse, const std::optional<std::string>& next,
                      std::string_view noun) {
    Write(shell, parse, HintOf(next, noun));
}

void Pages::WriteNextByKey(Shell& shell, const cmdline::ParseResult& parse,
                           const std::optional<std::string>& next, std::string_view noun) {
    Write(shell, parse, HintByKeyOf(next, noun));
}

}  // namespace duvran::cli
