// Reading the hub's paged lists: every row handed on as its page arrives, all pages joined into one
// reply, typed rows page by page as the consumer asks for them, the one page of a long list, the options that
// choose a page (--before,
// --after, --order) and the hint that names the command reading the next page.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/base/AnimationTerminal.h"
#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

// The rows of one page and the reply they came in; no rows when the reply failed.
template <class T>
struct TypedPage {
    std::vector<T> Rows;
    ApiResponse Reply;
};

// What the next-page hint says: the lead-in, and the option with its value that the typed command
// gets in place of its own --before and --after.
struct NextPageHint {
    std::string LeadIn;
    std::string Option;
    std::string Value;

    friend bool operator==(const NextPageHint&, const NextPageHint&) = default;
};

// The links a paged read has followed. A hub that names a page already read, names more pages than
// any list holds, or sends the read to another server (where the key must not go) breaks the
// paging, and the read ends as an unreadable reply.
class PageTrail {
  public:
    PageTrail(const DuvranClient& client, std::string_view first);
    bool MayFollow(std::string_view next);

  private:
    std::optional<std::string> origin_;
    std::string scheme_;
    std::unordered_set<std::string> read_;
};

template <class T>
class PageRows;

struct Pages {
    static constexpr std::size_t kMostPages = 100'000;
    // The longest Retry-After a later page is waited out for; a longer one fails the read.
    static constexpr std::chrono::seconds kLongestWait{60};

    // Every page of a list route, following "next" links, row by row: `row` takes each row of a page's
    // "items" in the hub's order as the page arrives (a page without an "items" array has none), so
    // only one page is held at a time. Gives the last page's reply with an empty body, or the first
    // failed page (after the rows of the pages before it). A page that is not JSON or not a JSON object
    // is the unreadable reply, and none of its rows goes on. So is a page that holds a row that is not
    // an object, unless the reader goes on past such rows: given `leftOut`, they are left out and
    // counted there (to be said with WarnLeftOut once the read is done). A null row is no row of any
    // listing: it makes the page unreadable whatever the reader, as every format reads the page.
    static ApiResponse EachRow(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                               std::stop_token cancel, const std::function<void(json::Value& row)>& row,
                               std::size_t* leftOut = nullptr);
    // The warning that `count` rows of a list were left out for not being objects; nothing for none.
    static void WarnLeftOut(Shell& shell, std::size_t count);
    // EachRow with every row read leniently as T and handed on as it comes. A row that doesn't read
    // as T throws json::JsonError.
    template <class T, class Row>
    static ApiResponse EachRowOf(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                                 std::stop_token cancel, Row&& row) {
        return EachRow(client, route, wait, std::move(cancel), [&row](json::Value& each) {
            row(contracts::DuvranJson::Read<T>(std::move(each), contracts::DuvranJson::Lenient));
        });
    }
    // Every row of every page read as T into `rows`, a page at a time, so that only the typed rows are
    // held: for a caller that needs the whole list, such as a table that sizes its columns.
    template <class T>
    static ApiResponse CollectRows(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                                   std::stop_token cancel, std::vector<T>& rows) {
        return EachRowOf<T>(client, route, wait, std::move(cancel),
                            [&rows](T&& row) { rows.push_back(std::move(row)); });
    }
    // EachRow for a list whose rows a command counts or words a question or a plan from: each row is
    // first held to the record it must be (`shape`: of its kind, placed where the list is), as a single
    // read is. A row of another record throws json::JsonError, as a page that doesn't read: it is
    // never counted, nor taken as no row.
    static ApiResponse EachRecord(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                                  std::stop_token cancel, const RecordShape& shape,
                                  const std::function<void(json::Value& row)>& row);
    // CollectRows of those rows.
    template <class T>
    static ApiResponse CollectRecords(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                                      std::stop_token cancel, const RecordShape& shape, std::vector<T>& rows) {
        return EachRecord(client, route, wait, std::move(cancel), shape, [&rows](json::Value& each) {
            rows.push_back(contracts::DuvranJson::Read<T>(std::move(each), contracts::DuvranJson::Lenient));
        });
    }
    // The same rows joined into one reply whose body is {"items":[...]} with the rows of all pages in
    // order as the hub wrote them, and whose other members are those of the last page; or the first
    // failed page. For a caller that needs the whole list at once; one that does not goes row by row.
    // Rows that are not objects as EachRow takes them; `read`, given, reads each row first (and throws
    // json::JsonError for one that doesn't read).
    static ApiResponse ReadAll(DuvranClient& client, std::string_view route, animation::IWaitClock& wait,
                               std::stop_token cancel = {}, std::size_t* leftOut = nullptr,
                               const std::function<void(const json::Value& row)>& read = {});
    // A GET of a later page: a 429 with a Retry-After of at most 60 seconds is read once more after
    // the wait (a negative one waits 0). The wait ends early, and throws, on the run's cancellation.
    static ApiResponse ReadAgainAfterWait(DuvranClient& client, std::string_view route,
                                          animation::IWaitClock& wait, std::stop_token cancel = {});

    // Typed rows, page by page: the next page is asked for only when the consumer wants the row after
    // the last of the current one. `refused` is called once with the failed page, and the rows end.
    template <class T>
    static PageRows<T> ReadAll(DuvranClient& client, std::string route,
                               std::function<void(const ApiResponse&)> refused, animation::IWaitClock& wait,
                               std::stop_token cancel = {});
    // One GET, no throttling retry.
    template <class T>
    static TypedPage<T> ReadPage(DuvranClient& client, std::string_view route, std::stop_token cancel = {}) {
        TypedPage<T> page{{}, client.Get(route, cancel)};
        if (page.Reply.Ok()) page.Rows = RowsOf<T>(page.Reply.Body);
        return page;
    }
    // The page's "items" read leniently; none when "items" is missing or not an array. A body that
    // is not JSON, or JSON that is not an object, throws json::JsonError (an unreadable reply).
    template <class T>
    static std::vector<T> RowsOf(std::string_view body) {
        json::Value page = json::Parse(body);
        if (!page.IsObject()) throw json::JsonError("A page of a list must be a JSON object.");
        std::vector<T> rows;
        json::Value* items = page.AsObject().Find("items");
        if (!items || !items->IsArray()) return rows;
        rows.reserve(items->AsArray().size());
        for (json::Value& item : items->AsArray()) {
            rows.push_back(contracts::DuvranJson::Read<T>(std::move(item), contracts::DuvranJson::Lenient));
        }
        return rows;
    }
    // {"items":[...]} of the rows, written strictly, without spaces.
    template <class T>
    static std::string Body(std::span<const T> rows) {
        return "{\"items\":" + DuvranClient::WriteArray(rows) + "}";
    }

    // The query pairs ("before", "after", "order", in this order; absent ones without a value) of
    // the position options, or the usage refusal (exit code 2) when they don't go together.
    static bool TryPosition(const std::optional<std::string>& before, const std::optional<std::string>& after,
                            const std::optional<std::string>& order, std::vector<QueryPair>& query,
                            std::optional<CliError>& error);
    // The same with the options' values as the command line gives them (none when not typed). The
    // messages name --before, --after and --order whatever the options are called.
    static bool TryPosition(const cmdline::ParseResult& parse, const cmdline::Option<std::string>& before,
                            const cmdline::Option<std::string>& after,
                            const cmdline::Option<std::string>& order, std::vector<QueryPair>& query,
                            std::optional<CliError>& error);
    // Whether the query narrows the read beyond its size and order (to word an empty result).
    static bool Narrows(std::span<const QueryPair> query);

    // The hint under a page of a list ordered in time: "--after" and "newer" when the link reads on
    // with "after", else "--before" and "older". None without a next link.
    static std::optional<NextPageHint> HintOf(const std::optional<std::string>& next, std::string_view noun);
    // The same for lists ordered by key, where older and newer don't apply.
    static std::optional<NextPageHint> HintByKeyOf(const std::optional<std::string>& next,
                                                   std::string_view noun);
    // Suggests on standard error the typed command that reads the next page: its --before and
    // --after with their values left out, the hint's option and value added. Nothing without a link.
    // Standard output holds the page alone, whatever the format, so that a script reading the rows
    // (names with -q, the page with json or yaml) never reads the hint as one of them.
    static void WriteNext(Shell& shell, const cmdline::ParseResult& parse,
                          const std::optional<std::string>& next, std::string_view noun);
    static void WriteNextByKey(Shell& shell, const cmdline::ParseResult& parse,
                               const std::optional<std::string>& next, std::string_view noun);
};

template <class T>
class PageRows {
  public:
    // The next row, reading the next page when the current one is used up; none at the end and
    // after a failed page. The cancellation given here is combined with the one given at the call.
    std::optional<T> Next(std::stop_token cancel = {}) {
        for (;;) {
            if (next_ < rows_.size()) return std::move(rows_[next_++]);
            if (ended_) return std::nullopt;
            std::stop_source linked;
            std::stop_callback fromCall(callCancel_, [&linked] { linked.request_stop(); });
            std::stop_callback fromHere(cancel, [&linked] { linked.request_stop(); });
            if (!started_) {
                started_ = true;
                TypedPage<T> page = Pages::ReadPage<T>(*client_, route_, linked.get_token());
                if (!Take(page.Reply)) return std::nullopt;
                rows_ = std::move(page.Rows);
                continue;
            }
            if (!link_) {
                ended_ = true;
                return std::nullopt;
            }
            if (!trail_.MayFollow(*link_)) {
                Take(ApiResponse::Failed(ApiFailure::UnreadableReply()));
                return std::nullopt;
            }
            ApiResponse reply = Pages::ReadAgainAfterWait(*client_, *link_, *wait_, linked.get_token());
            if (!Take(reply)) return std::nullopt;
            rows_ = Pages::RowsOf<T>(reply.Body);
        }
    }

  private:
    friend struct Pages;
    PageRows(DuvranClient& client, std::string route, std::function<void(const ApiResponse&)> refused,
             animation::IWaitClock& wait, std::stop_token cancel)
        : client_(&client),
          route_(std::move(route)),
          refused_(std::move(refused)),
          wait_(&wait),
          callCancel_(std::move(cancel)),
          trail_(client, route_) {}

    // Whether the page came; a failed page is handed to `refused` and ends the rows.
    bool Take(const ApiResponse& reply) {
        rows_.clear();
        next_ = 0;
        if (!reply.Ok()) {
            ended_ = true;
            refused_(reply);
            return false;
        }
        link_ = reply.Next;
        return true;
    }

    DuvranClient* client_;
    std::string route_;
    std::function<void(const ApiResponse&)> refused_;
    animation::IWaitClock* wait_;
    std::stop_token callCancel_;
    PageTrail trail_;
    std::vector<T> rows_;
    std::size_t next_ = 0;
    std::optional<std::string> link_;
    bool started_ = false;
    bool ended_ = false;
};

template <class T>
PageRows<T> Pages::ReadAll(DuvranClient& client, std::string route,
                           std::function<void(const ApiResponse&)> refused, animation::IWaitClock& wait,
                           std::stop_token cancel) {
    if (!refused) throw std::invalid_argument("refused");
    return PageRows<T>(client, std::move(route), std::move(refused), wait, std::move(cancel));
}

}  // namespace duvran::cli
