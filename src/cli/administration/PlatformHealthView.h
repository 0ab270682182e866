// The health of the platform as `platform health` draws it: the public liveness, readiness and
// issuer probes, then, with a key, the hub's report as a table of parts, its sentences and
// problems, and the storage table of the message storage and the telemetry stores; once, or again
// every pause with the hub's latest warnings and errors under it. The words of a part kind and of
// a telemetry store's retention are printed by the settings commands as well.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/output/Table.h"
#include "contracts/api/PlatformHealth.h"
#include "contracts/api/PlatformStorage.h"
#include "platform/time/Time.h"

namespace duvran::cli {

class Session;
class Shell;

struct PlatformHealthView {
    // One drawing: the report when it was read, the exit code, and the lines written to standard
    // output (the watch sizes the log lines under the drawing by them).
    struct Drawing {
        std::optional<contracts::PlatformHealth> Report;
        int ExitCode = 0;
        int Lines = 0;
    };

    // One drawing; its exit code is the command's.
    static int Draw(Session& session);
    // Draws, prints the latest warnings and errors, waits the pause, and again, until a drawing
    // gives 2, 3 or 4 or the run is interrupted (130, through the run's cancellation).
    static int Watch(Session& session, const std::function<void()>& pause);
    static Drawing DrawOnce(Session& session);
    // The report's lines on standard output; gives their number.
    static int Write(Shell& shell, const contracts::PlatformHealth& report, Moment now);
    // The hub's latest `lines` warnings and errors, under an empty line; a failure is a line too.
    static void Latest(Session& session, int lines);
    // How many log lines fit under a drawing of `used` lines.
    static int LinesLeft(const Shell& shell, int used);

    // "log-store" gives "log store", "backend" "backend node" and so on; any other kind as it is.
    static std::string PartWord(std::string_view kind);
    static std::string PartLabel(const contracts::PlatformPart& part);
    static std::string PartTitle(const contracts::PlatformPart& part);
    static std::optional<std::string> StateWord(const contracts::PlatformPart& part);
    static std::optional<std::string> UpFor(const std::optional<DateTimeOffset>& started, Moment now);
    static std::optional<std::string> LastSeen(const std::optional<DateTimeOffset>& lastSeen, Moment now);
    static std::optional<std::string> MemoryOf(const std::optional<contracts::PlatformMemory>& memory);
    static std::optional<std::string> DiskOf(const contracts::PlatformPart& part);
    static std::string ProblemFacts(const contracts::Problem& problem);
    // A probe's failed reply that shows the address doesn't reach the platform: no reply at all, or
    // a success that isn't the hub's.
    static bool NotThePlatform(const ApiResponse& reply);
    static std::string Readiness(const ApiResponse& reply);
    static std::optional<std::string> Issuer(const ApiResponse& reply);

    // The storage table (columns "storage", "figures").
    static Table Storage(const contracts::PlatformHealth& report, Moment now);
    // The "full" figure of a message storage with a budget, or none.
    static std::optional<std::string> Full(const contracts::PlatformMessageStorage& storage);
    static std::vector<std::string> DataServerFigures(const contracts::PlatformDataServer& server,
                                                      bool storageHasBudget,
                                                      std::int64_t defaultProjectStore);
    static std::vector<std::string> StoreUseFigures(const contracts::PlatformStoreUse& use);
    static std::vector<std::string> StoreFigures(const contracts::PlatformStore& store, Moment now);
    static std::optional<std::vector<std::string>> RetentionFigures(const contracts::PlatformStore& store);
    // None without a retention; else "up to 30 days", or, once the cap is reached with a kept-from
    // time, "up to 12 days instead of up to 30".
    static std::optional<std::string> KeptUpTo(const contracts::PlatformStore& store, Moment now);
    // The share in whole percent, cut down ("66 %" for 2 of 3, "100 %" for 99.996 %); none when the
    // whole is 0 or less, where a share means nothing.
    static std::optional<std::string> Percent(double part, double whole);
    // "1 day" or "<n> days" (0 and negative counts included); a duration counts its days rounded.
    static std::string Days(std::int64_t days);
    static std::string Days(Ticks duration);
    // "the last minute", "the last 14 minutes", "the last 12 hours", "the last day" ...
    static std::string Last(double days);

    // The view's two ways to make a number whole: rounded to the nearest, halves to even, and cut
    // toward zero. Both count past the 32-bit range as its end, and not-a-number as 0.
    static std::int64_t Rounded(double value);
    static std::int64_t Whole(double value);
};

}  // namespace duvran::cli
