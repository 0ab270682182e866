/*
 * Draws the health of the platform, once or again and again. DrawOnce probes liveness, readiness
 * and the issuer, and asks for the full report only when the session has a key. Write turns that
 * report into lines and returns their count, which the Drawing carries on to Watch. Watch needs it
 * to work out through LinesLeft how many log lines Latest may add below. The small functions
 * before them each word one cell or sentence, and give none or an empty text where the report has
 * no value.
 */
#include "cli/administration/PlatformHealthView.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "cli/administration/HubProcesses.h"
#include "cli/base/CliError.h"
#include "cli/base/RunRefusals.h"
#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/LineStream.h"
#include "cli/client/Routes.h"
#include "cli/client/Url.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/LogEntry.h"
#include "cli/views/LogReads.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// One second in the ticks that a difference of two Moments counts; the age limits below are
// multiples of it.
constexpr std::int64_t kSecond = 10'000'000;
constexpr double kMebibyte = 1'048'576;
constexpr double kGibibyte = 1'073'741'824;
constexpr std::string_view kLatestFailed = "Couldn't read the platform's latest warnings and errors: ";

// One decimal, rounded halves to even, of the view's clamped range.
std::string Tenths(double value) {
    // Scales before rounding, so that a carry reaches the whole part: 1.25 becomes 12 tenths and
    // "1.2", while 1.96 becomes 20 tenths and "2.0".
    const std::int64_t tenths = PlatformHealthView::Rounded(value * 10);
    const std::int64_t whole = tenths / 10;
    // In C++ the remainder takes the sign of the dividend, so it is made positive here.
    const std::int64_t decimal = tenths % 10 < 0 ? -(tenths % 10) : tenths % 10;
    // A whole part of 0 can't carry the minus sign: -5 tenths would read "0.5" without it. For -15
    // tenths the whole part is -1 and already brings the sign.
    return (tenths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(decimal);
}

// A part whose presence couldn't be read doesn't count as offline, so it can't turn the exit code
// of DrawOnce into "unavailable".
bool Offline(const contracts::PlatformPart& part) {
    return part.state == "offline" && !part.presenceUnread.value_or(false) &&
           !part.apimPresenceUnread.value_or(false);
}

// A table's text as lines, its trailing line breaks removed.
void AddLines(std::vector<std::string>& lines, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::size_t start = 0;
    // Runs up to and including the size, so the last line needs no break after it, and an empty
    // text still gives one empty line. "a\n\nb" gives "a", "" and "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// An empty key counts as none; DrawOnce then stops after the probes.
bool HasKey(Session& session) {
    const auto& key = session.Invocation.Key();
    return key && !key->Empty();
}

}  // namespace

std::string PlatformHealthView::PartWord(std::string_view kind) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"apim", "apim instance"},
        {"backend", "backend node"},
        {"log-store", "log store"},
        {"trace-store", "trace store"},
        {"metric-store", "metric store"},
        {"message-server", "message server"},
        {"message-storage", "message storage"},
    };
    for (const auto& [known, word] : kWords) {
        if (known == kind) return std::string(word);
    }
    // A kind that isn't in the list is shown as the hub wrote it, so a part of an unknown kind
    // still gets a label.
    return std::string(kind);
}

// Only a backend node with a server number gets the longer label; without the number it falls back
// to the plain word.
std::string PlatformHealthView::PartLabel(const contracts::PlatformPart& part) {
    if (part.kind == "backend" && part.server)
        return "backend node on hub server " + std::to_string(*part.server);
    return PartWord(part.kind.value_or(""));
}

// For use outside the table, where no name column stands beside the label: "log store 'main'". A
// numbered backend node is already told apart by its server.
std::string PlatformHealthView::PartTitle(const contracts::PlatformPart& part) {
    if (part.kind == "backend" && part.server) return PartLabel(part);
    return PartWord(part.kind.value_or("")) + " '" + part.name.value_or("") + "'";
}

std::optional<std::string> PlatformHealthView::StateWord(const contracts::PlatformPart& part) {
    // With presence unread the state isn't known, so the cell stays blank instead of repeating a
    // state that may not hold.
    if (part.presenceUnread.value_or(false) || part.apimPresenceUnread.value_or(false)) return std::nullopt;
    if (part.state == "to-watch") return "to watch";
    return part.state;
}

// Gives one unit, cut down and not rounded: 119 s reads "1m". Hours go on up to two days, so 47 h
// reads "47h" and 48 h reads "2d".
std::optional<std::string> PlatformHealthView::UpFor(const std::optional<DateTimeOffset>& started,
                                                     Moment now) {
    if (!started) return std::nullopt;
    const std::int64_t ticks = (now - started->utc).count();
    // A start later than now, as when two clocks differ, gives a negative age and is shown as
    // "0s".
    if (ticks < 60 * kSecond) return std::to_string(std::max<std::int64_t>(ticks / kSecond, 0)) + "s";
    if (ticks < 3600 * kSecond) return std::to_string(ticks / (60 * kSecond)) + "m";
    if (ticks < 2 * 86'400 * kSecond) return std::to_string(ticks / (3600 * kSecond)) + "h";
    // The division is done on integers before the conversion, so 71 h is 2 days and not 3.
    return std::to_string(Whole(static_cast<double>(ticks / (86'400 * kSecond)))) + "d";
}

std::optional<std::string> PlatformHealthView::LastSeen(const std::optional<DateTimeOffset>& lastSeen,
                                                        Moment now) {
    if (!lastSeen) return std::nullopt;
    // Also true of a time later than now, whose age is negative.
    if ((now - lastSeen->utc).count() < 5 * kSecond) return "now";
    return Cells::Ago(lastSeen->utc, now);
}

std::optional<std::string> PlatformHealthView::MemoryOf(
    const std::optional<contracts::PlatformMemory>& memory) {
    if (!memory) return std::nullopt;
    const auto used = static_cast<double>(memory->usedBytes);
    if (!memory->totalBytes) return Figures::Memory(used);
    const auto total = static_cast<double>(*memory->totalBytes);
    if (total >= kGibibyte) return Tenths(used / kGibibyte) + " / " + Tenths(total / kGibibyte) + " GiB";
    return std::to_string(Rounded(used / kMebibyte)) + " / " + std::to_string(Rounded(total / kMebibyte)) +
           " MiB";
}

// Tells the most useful pair the report holds: used against a limit, else used and free, else
// whichever of the two is there, else none.
std::optional<std::string> PlatformHealthView::DiskOf(const contracts::PlatformPart& part) {
    if (!part.disk) return std::nullopt;
    const contracts::PlatformDisk& disk = *part.disk;
    // A limit of 0 or less is no limit to take a share of, so such a disk falls through to its
    // used and free space.
    if (disk.usedBytes && disk.limitBytes && *disk.limitBytes > 0) {
        std::string share =
            ByteSizes::Share(static_cast<double>(*disk.usedBytes), static_cast<double>(*disk.limitBytes));
        if (part.kind != "message-storage") share += " cap";
        return share;
    }
    if (!disk.freeBytes) {
        if (!disk.usedBytes) return std::nullopt;
        return ByteSizes::Of(static_cast<double>(*disk.usedBytes));
    }
    const std::string free = ByteSizes::Of(static_cast<double>(*disk.freeBytes)) + " free";
    if (!disk.usedBytes) return free;
    return ByteSizes::Of(static_cast<double>(*disk.usedBytes)) + ", " + free;
}

// Missing and empty facts are left out before the join, so no separator stands beside a gap.
std::string PlatformHealthView::ProblemFacts(const contracts::Problem& problem) {
    std::vector<std::string> facts;
    if (problem.severity && !problem.severity->empty()) facts.push_back(*problem.severity);
    if (problem.figure && !problem.figure->empty()) facts.push_back(*problem.figure);
    if (problem.since) facts.push_back("since " + Cells::Time(problem.since->utc));
    return Cells::Joined(facts);
}

// Tells an answer that can't be the platform's from one that reports trouble. Status 0, or a 2xx
// that still isn't Ok, is the former. A 503 is the latter: it returns false here, and its body
// goes on to Readiness.
bool PlatformHealthView::NotThePlatform(const ApiResponse& reply) {
    if (reply.Ok()) return false;
    return reply.Status == 0 || (reply.Status >= 200 && reply.Status < 300);
}

// Rewrites the reply's own lead, in any ASCII case, so that it isn't said twice: "NOT READY:
// database" reads "Not ready: database". A body that is empty, or only the lead, gives plain "Not
// ready".
std::string PlatformHealthView::Readiness(const ApiResponse& reply) {
    if (reply.Ok()) return "ok";
    std::string_view rest = text::Trim(reply.Body);
    constexpr std::string_view kLead = "not ready:";
    // The size has to be tested first, since std::equal reads as many characters from the body as
    // the lead has.
    const bool led =
        rest.size() >= kLead.size() &&
        std::equal(kLead.begin(), kLead.end(), rest.begin(), [](char lead, char given) {
            return lead == (given >= 'A' && given <= 'Z' ? static_cast<char>(given - 'A' + 'a') : given);
        });
    if (led) rest = text::Trim(rest.substr(kLead.size()));
    return rest.empty() ? std::string("Not ready") : "Not ready: " + std::string(rest);
}

// Gives none for a failed reply, a body that isn't a JSON object, or an issuer that isn't a
// string. None of these ends the drawing.
std::optional<std::string> PlatformHealthView::Issuer(const ApiResponse& reply) {
    if (!reply.Ok()) return std::nullopt;
    try {
        const json::Value root = json::Parse(reply.Body);
        if (!root.IsObject()) return std::nullopt;
        const json::Value* issuer = root.AsObject().Find("issuer");
        if (issuer == nullptr || !issuer->IsString()) return std::nullopt;
        return std::string(issuer->AsString());
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// Collects all lines before writing, so that the count it returns covers blank lines and headings
// too.
int PlatformHealthView::Write(Shell& shell, const contracts::PlatformHealth& report, Moment now) {
    std::vector<std::string> lines;
    static const std::vector<std::optional<contracts::PlatformPart>> kNoParts;
    const auto& parts = report.parts ? *report.parts : kNoParts;

    Table table(
        {"part", "name", "status", "version", "built", "uptime", "cpu", "memory", "disk", "last seen"});
    for (const auto& part : parts) {
        // The hub's lists can hold null entries; each loop over parts skips them.
        if (!part) continue;
        table.Add({PartLabel(*part), part->name.value_or(""), StateWord(*part).value_or(""),
                   part->version.value_or(""), part->buildTime ? Cells::Second(part->buildTime->utc) : "",
                   UpFor(part->started, now).value_or(""),
                   part->cpu ? std::to_string(Rounded(*part->cpu)) + " %" : "",
                   MemoryOf(part->memory).value_or(""), DiskOf(*part).value_or(""),
                   LastSeen(part->lastSeen, now).value_or("")});
    }
    // The header stays with --no-headers: the drawing is read by a person, never by a script.
    AddLines(lines, table.Compose(false, false));

    if (report.summary) {
        lines.emplace_back();
        if (report.summary->sentence) lines.push_back(*report.summary->sentence);
    }
    // Online parts are left out, so these sentences cover just the parts that need explaining.
    for (const auto& part : parts) {
        if (part && part->state != "online" && part->sentence && !part->sentence->empty())
            lines.push_back(*part->sentence);
    }
    for (const auto& part : parts) {
        if (part && part->cpuNote && !part->cpuNote->empty())
            lines.push_back(PartTitle(*part) + ": " + *part->cpuNote);
    }
    if (report.notes) {
        // A null note has nothing to say, so it takes no line.
        for (const std::string& note : contracts::Present(*report.notes)) lines.push_back(note);
    }
    if (report.problems) {
        lines.emplace_back();
        lines.emplace_back("PROBLEMS");
        const auto problems = contracts::Present(*report.problems);
        // An empty list, or one of nulls only, says there are no problems. A report without the
        // list prints no such section at all, since nothing was said about problems.
        if (problems.begin() == problems.end()) lines.emplace_back("No platform problems.");
        for (const contracts::Problem& problem : problems) {
            lines.push_back(ProblemFacts(problem));
            lines.push_back(problem.title.value_or(""));
            if (problem.detail && !problem.detail->empty()) lines.push_back(*problem.detail);
            if (problem.commands) {
                for (const auto& command : *problem.commands) lines.push_back("  " + command.value_or(""));
            }
        }
    }
    const Table storage = Storage(report, now);
    // Retention errors are printed below the storage table, so without rows they don't appear
    // either.
    if (storage.RowCount() > 0) {
        lines.emplace_back();
        AddLines(lines, storage.Compose(false, false));
        if (report.stores) {
            for (const auto& store : *report.stores) {
                if (store && store->retentionState == contracts::RetentionState::failed &&
                    store->retentionError && !store->retentionError->empty())
                    lines.push_back(*store->retentionError);
            }
        }
    }

    std::string text;
    // Each line is made visible before its own break is added, so the breaks that shape the
    // drawing aren't escaped.
    for (const std::string& line : lines) text.append(TerminalText::Visible(line)).push_back('\n');
    shell.Out.Write(text);
    return static_cast<int>(lines.size());
}

PlatformHealthView::Drawing PlatformHealthView::DrawOnce(Session& session) {
    Drawing drawing;
    const std::stop_token stop = session.Shell.Stop();
    const ApiResponse live = session.HubClient.Get("healthz", stop);
    // Returns before anything is printed: a block of probe results would mean little when
    // something else answered.
    if (NotThePlatform(live)) {
        drawing.ExitCode = session.Fail(live);
        return drawing;
    }
    const ApiResponse ready = session.HubClient.Get("readyz", stop);
    if (NotThePlatform(ready)) {
        drawing.ExitCode = session.Fail(ready);
        return drawing;
    }
    // Its failure isn't checked, as the probes alone decide whether the drawing goes on.
    const ApiResponse issuer = session.HubClient.Get(".well-known/openid-configuration", stop);

    Detail block;
    block.Add("server", Url::ForDisplay(session.Server()));
    block.Add("liveness", live.Ok() ? "ok" : "failed");
    block.Add("readiness", Readiness(ready));
    block.Add("issuer", Issuer(issuer));
    const std::string composed = block.Compose();
    drawing.Lines = static_cast<int>(std::count(composed.begin(), composed.end(), '\n'));
    const bool key = HasKey(session);
    const OutputFormat format = session.Invocation.Format;
    // With a key and a format other than table, standard output must hold the report alone, so the
    // block is left out.
    if (!key || format == OutputFormat::Table) session.Shell.Out.Write(composed);

    // Checked after the block is written, so that the user sees all probe results above the error.
    // The report isn't requested from a platform that fails either probe.
    if (!live.Ok()) {
        drawing.ExitCode = session.Fail(live);
        return drawing;
    }
    if (!ready.Ok()) {
        drawing.ExitCode = session.Fail(ready);
        return drawing;
    }
    if (!key) return drawing;

    const ApiResponse reply = session.HubClient.Get(Routes::kPlatformHealth, stop);
    if (!reply.Ok()) {
        drawing.ExitCode = session.Fail(reply);
        return drawing;
    }
    contracts::PlatformHealth report;
    try {
        // The report is told in lines: a key written over a list's texts shows the mark in each.
        const auto shown = format == OutputFormat::Table ? Records::ForTable(reply.Body) : std::nullopt;
        report = DuvranClient::Read<contracts::PlatformHealth>(shown ? *shown : reply.Body);
    } catch (const json::JsonError&) {
        // Caught here, not by the runner, so that a watch draws the failure and goes on.
        drawing.ExitCode = session.Shell.Fail(RunRefusals::UnreadableReply());
        return drawing;
    }
    if (format == OutputFormat::Table) {
        session.Shell.Out.WriteLine();
        // The extra line is the blank one written just before, which Write doesn't know of.
        drawing.Lines += Write(session.Shell, report, session.Shell.Clock.Now()) + 1;
    } else {
        // Writes the reply's body and not the parsed report.
        Records::Write(session.Shell.Out, reply.Body, format, contracts::RedactAs<contracts::PlatformHealth>);
    }
    // Set after the report has been written, so an offline part changes only the exit code. The
    // report is still handed on, and Watch goes on to the log lines.
    if (report.parts && std::any_of(report.parts->begin(), report.parts->end(),
                                    [](const auto& part) { return part && Offline(*part); }))
        drawing.ExitCode = ExitCodes::kUnavailable;
    drawing.Report = std::move(report);
    return drawing;
}

int PlatformHealthView::Draw(Session& session) {
    return DrawOnce(session).ExitCode;
}

// Ends with an exit code only for a usage, access or not-found failure. After any other, such as
// an unavailable platform, it pauses and draws again; a stop request leaves through
// ThrowIfCancelled.
int PlatformHealthView::Watch(Session& session, const std::function<void()>& pause) {
    for (;;) {
        ThrowIfCancelled(session.Shell.Stop());
        // Moves the cursor to the top left and clears the screen. Without an interactive terminal
        // the drawings follow one another and no control sequence gets into the output.
        if (session.Shell.Interactive) session.Shell.Out.Write("\x1b[H\x1b[2J");
        const Drawing drawing = DrawOnce(session);
        if (drawing.ExitCode == ExitCodes::kUsage || drawing.ExitCode == ExitCodes::kAccess ||
            drawing.ExitCode == ExitCodes::kNotFound)
            return drawing.ExitCode;
        if (drawing.Report && session.Invocation.Format == OutputFormat::Table)
            Latest(session, LinesLeft(session.Shell, drawing.Lines));
        pause();
        ThrowIfCancelled(session.Shell.Stop());
    }
}

// With a height of 40 and 20 lines used it gives 17. With 24 and 22 the sum is -1, so the minimum
// of 5 applies. Part of the three lines held back goes to the blank line and the heading that
// Latest writes.
int PlatformHealthView::LinesLeft(const Shell& shell, int used) {
    constexpr int kNotInteractive = 10;
    if (!shell.Interactive) return kNotInteractive;
    const int height = shell.Terminal.Size().Height;
    if (height <= 0) return kNotInteractive;
    return std::max(height - used - 3, 5);
}

// Adds the newest log lines below a drawing. A failed read is told in one line and has no effect
// on the exit code, so the watch goes on.
void PlatformHealthView::Latest(Session& session, int lines) {
    const std::vector<QueryPair> query{{"q", HubProcesses::Condition()},
                                       {"level", "warn"},
                                       {"limit", std::to_string(lines)},
                                       {"whole", "true"}};
    console::TextWriter& out = session.Shell.Out;
    LineStream stream = LineStream::Open(session.HubClient, Routes::WithQuery("api/v1/logs", query),
                                         LogReads::kRecord, session.Shell.Stop());
    out.WriteLine();
    if (stream.Failure()) {
        const CliError& error = *stream.Failure()->Error;
        out.WriteLine(TerminalText::Visible(std::string(kLatestFailed) + error.Message));
        return;
    }
    out.WriteLine("Every 30 s. Latest warnings and errors:");
    bool ended = false;
    LogLines logLines(OutputFormat::Table, session.Shell.OutputIsTerminal);
    try {
        ended = stream.Read(
            [&out, &logLines](const std::string& line) {
                const LogEntry entry = logLines.Entry(line);
                std::string text = Cells::Clock(entry.Time);
                text += ' ';
                text += entry.Level;
                // Pads the level to five columns so that the services line up: "warn" gets one
                // space, "error" none. The test keeps the unsigned subtraction from wrapping on a
                // longer level.
                if (entry.Level.size() < 5) text.append(5 - entry.Level.size(), ' ');
                text += ' ';
                text += entry.Service.value_or("");
                if (entry.Agent && !entry.Agent->empty()) text.append(" ").append(*entry.Agent);
                text += "  ";
                text += entry.Message;
                out.WriteLine(TerminalText::Visible(std::move(text)));
            },
            session.Shell.Stop());
    } catch (const CliException& unreadable) {
        // A line too long to keep: told like a broken read, never a failure of the command.
        out.WriteLine(TerminalText::Visible(std::string(kLatestFailed) + unreadable.Error().Message));
        stream.Dispose();
        return;
    }
    // False means the stream broke off early; the entries already printed stay, and the message
    // follows them.
    if (!ended) {
        out.WriteLine(TerminalText::Visible(std::string(kLatestFailed) +
                                            LogReads::Lost(session, stream.Count()).Message));
    }
    stream.Dispose();
}

}  // namespace duvran::cli
