/*
 * Prints one page of traces as a table, followed by notes on how many traces matched or failed and
 * how long traces are kept. Write fills the table, picks the Failed or the Matched sentence by
 * whether only errors were asked for, and adds the one from Kept if there is one. The sentences
 * compare the items on the page with the hub's totals, so a partial page is worded differently
 * from a complete one.
 */
#include "cli/telemetry/TraceList.h"

#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "cli/telemetry/TraceText.h"
#include "cli/views/Figures.h"

namespace duvran::cli {

namespace {

std::size_t ItemCount(const contracts::TracePage& page) {
    return page.items ? page.items->size() : 0;
}

// Figures::Count takes a double, which holds whole numbers exactly up to 2^53.
std::string Count(std::int64_t count) {
    return Figures::Count(static_cast<double>(count));
}

}  // namespace

void TraceList::Write(Session& session, const contracts::TracePage& page, bool errorsOnly, bool newest) {
    Table table({"trace", "start", "took", "status", "source", "started by", "went through", "error"});
    if (page.items) {
        for (const auto& row : contracts::Present(*page.items)) {
            table.Add({row.traceId.value_or(""), Cells::Second(row.start),
                       Figures::Duration(row.durationMs), TraceText::Status(row), TraceText::Source(row),
                       TraceText::StartedBy(row), TraceText::WentThrough(row),
                       TraceText::Failure(row).value_or("")});
        }
    }
    table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                session.Invocation.Quiet);
    const std::string shown =
        (newest ? "the newest " : "") + Count(static_cast<std::int64_t>(ItemCount(page)));
    session.Shell.Note(errorsOnly ? Failed(page, shown) : Matched(page, shown));
    if (const std::optional<std::string> kept = Kept(page)) session.Shell.Note(*kept);
}

// With 120 matches, 3 failures and the newest 50 on the page it says "Showing the newest 50 of 120
// matching traces, and 3 failed." When the page holds them all, `shown` is unused: a single good
// trace gives "1 trace matched, and none failed."
std::string TraceList::Matched(const contracts::TracePage& page, std::string_view shown) {
    if (page.total == 0) return "No traces in this window.";
    const std::string failed = page.failed == 0 ? "none" : page.failed == 1 ? "1" : Count(page.failed);
    const std::string matched = page.total == 1 ? "1 trace matched" : Count(page.total) + " traces matched";
    if (static_cast<std::int64_t>(ItemCount(page)) >= page.total)
        return matched + ", and " + failed + " failed.";
    return "Showing " + std::string(shown) + " of " + Count(page.total) + " matching traces, and " + failed +
           " failed.";
}

// Here the page is measured against the failed count, as it holds failed traces only; the total
// just tells how many ran. Four items with 4 failed of 200 give "4 traces failed (200 ran)."
std::string TraceList::Failed(const contracts::TracePage& page, std::string_view shown) {
    if (page.total == 0) return "No traces in this window.";
    const std::string ran = " (" + Count(page.total) + " ran).";
    if (page.failed == 0) return "No traces failed in this window" + ran;
    if (static_cast<std::int64_t>(ItemCount(page)) >= page.failed) {
        return page.failed == 1 ? "1 trace failed" + ran : Count(page.failed) + " traces failed" + ran;
    }
    return "Showing " + std::string(shown) + " of " + Count(page.failed) + " failed traces" + ran;
}

// A retention of zero gives no note at all. Otherwise the ending depends on the oldest trace:
// without its time the sentence stops after the retention, and a full store is mentioned only when
// that time is known.
std::optional<std::string> TraceList::Kept(const contracts::TracePage& page) {
    if (page.retention == Ticks::zero()) return std::nullopt;
    const std::string kept = "Traces are kept up to " + Figures::Kept(page.retention);
    if (!page.keptFrom) return kept + ".";
    if (page.capReached)
        return kept + ", but the store is full: the oldest is from " + Cells::Time(page.keptFrom->utc) + ".";
    return kept + ". Oldest kept: " + Cells::Time(page.keptFrom->utc) + ".";
}

}  // namespace duvran::cli
