// The storage table under the platform health report and the wording of each of its figures, with
// the number rules the whole view shares.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cli/administration/PlatformHealthView.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"

namespace duvran::cli {

namespace {

// A tick is 100 nanoseconds, ten million to the second, so a day is 864,000,000,000 ticks. This
// one is a double, for divisions that keep the fraction of a day.
constexpr double kDayInTicks = 24.0 * 3600 * 10'000'000;
// The same day as an integer, for comparisons and divisions that must be exact.
constexpr std::int64_t kWholeTicksPerDay = std::int64_t{24} * 3600 * 10'000'000;
constexpr std::int64_t kTicksPerMinute = std::int64_t{60} * 10'000'000;
constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;

// Clamped before any conversion, so an out-of-range or infinite value never reaches a cast.
std::int64_t Capped(double value) {
    // The bounds are those of a 32-bit integer although the result is 64 bits wide: 3e9 comes out
    // as 2147483647.
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    constexpr double kLeast = std::numeric_limits<std::int32_t>::min();
    // Tested first because NaN compares false with both bounds, so clamping wouldn't remove it,
    // and converting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::clamp(value, kLeast, kMost));
}

std::string Of(std::int64_t bytes) {
    return ByteSizes::Of(static_cast<double>(bytes));
}

// Null entries and stores without a kind don't count. Storage asks this before it says when the
// message storage will be full.
bool HasMetricStore(const contracts::PlatformHealth& report) {
    if (!report.stores) return false;
    return std::any_of(report.stores->begin(), report.stores->end(),
                       [](const auto& store) { return store && store->kind == "metric-store"; });
}

}  // namespace

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and results
// outside the 32-bit range stop at its ends.
std::int64_t PlatformHealthView::Rounded(double value) {
    // nearbyint rounds halves to even in the default rounding mode.
    return Capped(std::nearbyint(std::clamp(value, -1e18, 1e18)));
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2, with the same limits as Rounded.
std::int64_t PlatformHealthView::Whole(double value) {
    return Capped(std::trunc(std::clamp(value, -1e18, 1e18)));
}

// Rounds to hundredths of a percent first and cuts those down to whole percents. Two of three is
// 6667 hundredths and gives "66 %", while 99.996 percent rounds to 10000 hundredths and gives "100
// %".
std::optional<std::string> PlatformHealthView::Percent(double part, double whole) {
    // Written as a negation so that a NaN whole is turned away together with zero and negative
    // ones.
    if (!(whole > 0)) return std::nullopt;
    const std::int64_t hundredths = Rounded(part / whole * 100 * 100);
    // Cut down, not toward zero: a negative share stays below its whole percent.
    const std::int64_t percent = hundredths / 100 - (hundredths % 100 < 0 ? 1 : 0);
    return std::to_string(percent) + " %";
}

std::string PlatformHealthView::Days(std::int64_t days) {
    return days == 1 ? std::string("1 day") : std::to_string(days) + " days";
}

// Rounds to the nearest day: 36 hours is 1.5 days and gives "2 days", 12 hours is 0.5 and gives "0
// days".
std::string PlatformHealthView::Days(Ticks duration) {
    return Days(Rounded(static_cast<double>(duration.count()) / kDayInTicks));
}

std::string PlatformHealthView::Last(double days) {
    // Whole ticks, the fraction cut off, kept inside the range a duration has.
    const double ticks = std::trunc(std::clamp(days * kDayInTicks, -9e18, 9e18));
    // The limits of 9e18 lie just inside the 64-bit range, so the cast is defined; NaN passes
    // through the clamp and is made zero here.
    const auto whole = static_cast<std::int64_t>(std::isnan(ticks) ? 0 : ticks);
    std::int64_t n = 0;
    std::string_view unit;
    if (whole < kTicksPerHour) {
        // Zero, negative and sub-minute spans all end as one minute, so the text never speaks of
        // the last 0 minutes.
        n = std::max<std::int64_t>(whole / kTicksPerMinute, 0);
        if (n < 2) n = 1;
        unit = "minute";
    } else if (whole < kWholeTicksPerDay) {
        n = whole / kTicksPerHour;
        unit = "hour";
    } else {
        n = Capped(static_cast<double>(whole / kWholeTicksPerDay));
        unit = "day";
    }
    if (n == 1) return "the last " + std::string(unit);
    return "the last " + std::to_string(n) + " " + std::string(unit) + "s";
}

// Tells the real reach when the disk cap cuts the retention short. With 30 days of retention, the
// cap reached and data kept from 12.7 days ago, the answer is "up to 12 days instead of up to 30".
// Without a retention there is nothing to say.
std::optional<std::string> PlatformHealthView::KeptUpTo(const contracts::PlatformStore& store, Moment now) {
    if (!store.retention) return std::nullopt;
    const std::int64_t retention = Rounded(static_cast<double>(store.retention->count()) / kDayInTicks);
    if (store.capReached.value_or(false) && store.keptFrom) {
        const Ticks kept = now - store.keptFrom->utc;
        // Whole days, cut down to the number below, also for a kept-from time in the future.
        const std::int64_t whole =
            kept.count() / kWholeTicksPerDay - (kept.count() % kWholeTicksPerDay < 0 ? 1 : 0);
        // The second number goes without its unit because Days has already written one for the
        // first.
        return "up to " + Days(Capped(static_cast<double>(whole))) + " instead of up to " +
               std::to_string(retention);
    }
    return "up to " + Days(retention);
}

std::optional<std::string> PlatformHealthView::Full(const contracts::PlatformMessageStorage& storage) {
    // A known growth without a day count adds no figure; only when both are missing is the lack of
    // history given as the reason.
    if (!storage.daysToFull) {
        if (storage.growthBytesPerDay) return std::nullopt;
        return "not enough days to estimate";
    }
    const double days = *storage.daysToFull;
    // Tested from the smallest up, since rounding alone would turn 0.4 into "0 days". Zero and
    // below are full, 0.4 is less than a day, and 9.6 gives "full in about 10 days".
    if (days <= 0) return "full";
    if (days < 1) return "full in less than a day";
    return "full in about " + Days(Rounded(days));
}

// The flag tells two cases apart for a server without a budget: if the storage as a whole has one,
// the server's is merely unreported; otherwise there is none.
std::vector<std::string> PlatformHealthView::DataServerFigures(const contracts::PlatformDataServer& server,
                                                               bool storageHasBudget,
                                                               std::int64_t defaultProjectStore) {
    std::vector<std::string> figures;
    if (server.budgetBytes) {
        figures.push_back("budget " + Of(*server.budgetBytes));
    } else {
        figures.emplace_back(storageHasBudget ? "budget not reported" : "no budget");
    }
    figures.push_back(Of(server.reservedBytes) + " reserved");
    figures.push_back(Of(server.storedBytes) + " stored");
    if (server.roomForProjects) {
        const std::int64_t room = *server.roomForProjects;
        figures.push_back(room == 1 ? "room for 1 more project of " + Of(defaultProjectStore)
                                    : "room for " + std::to_string(room) + " more projects of " +
                                          Of(defaultProjectStore));
    }
    // Both disk numbers are needed for the sentence, so one alone counts as not reported.
    if (server.diskFreeBytes && server.diskTotalBytes) {
        figures.push_back(Of(*server.diskFreeBytes) + " free of " + Of(*server.diskTotalBytes) +
                          " on the message store disk");
    } else {
        figures.emplace_back("disk not reported");
    }
    return figures;
}

std::vector<std::string> PlatformHealthView::StoreUseFigures(const contracts::PlatformStoreUse& use) {
    std::vector<std::string> figures{
        ByteSizes::Share(static_cast<double>(use.usedBytes), static_cast<double>(use.sizeBytes))};
    // A store of size zero has no percentage, and that figure is left out.
    if (auto percent = Percent(static_cast<double>(use.usedBytes), static_cast<double>(use.sizeBytes)))
        figures.push_back(std::move(*percent));
    // What the store holds now and what it can hold are separate figures: 0.5 days kept and 9.6
    // days at the current rate give "has the last 12 hours" and "keeps about 10 days at the
    // current rate". An empty store gets neither.
    if (use.daysKept) {
        if (use.usedBytes == 0) {
            figures.emplace_back("empty");
        } else {
            figures.push_back("has " + Last(*use.daysKept));
            figures.push_back(use.daysAtCurrentRate ? "keeps about " + Days(Rounded(*use.daysAtCurrentRate)) +
                                                          " at the current rate"
                                                    : std::string("deletes the oldest when full"));
        }
    }
    return figures;
}

std::vector<std::string> PlatformHealthView::StoreFigures(const contracts::PlatformStore& store, Moment now) {
    // A store without a size is taken as unreachable, and none of its other figures are shown.
    if (!store.sizeBytes) return {"not responding"};
    std::vector<std::string> figures;
    const std::int64_t size = *store.sizeBytes;
    // A cap of zero is treated as no cap, which also means Percent has a positive whole here and
    // gives a value.
    if (store.capBytes && *store.capBytes > 0) {
        figures.push_back(
            Of(size) + " of its " + Of(*store.capBytes) + " cap, " +
            Percent(static_cast<double>(size), static_cast<double>(*store.capBytes)).value_or(""));
    } else {
        figures.push_back(Of(size));
        // The metric store shows its size alone, without the remark on the cap.
        if (store.kind != "metric-store") figures.emplace_back("no disk cap");
    }
    if (auto kept = KeptUpTo(store, now)) figures.push_back("kept " + *kept);
    if (store.diskFreeBytes && store.diskTotalBytes) {
        figures.push_back(Of(*store.diskFreeBytes) + " free of " + Of(*store.diskTotalBytes) +
                          " on its disk");
    }
    return figures;
}

// Sets the chosen retention beside the one in force: 90 days set and 30 running while the change
// is applied give "90 days set", "30 days running", "applying". None leaves the retention row out
// of the table.
std::optional<std::vector<std::string>> PlatformHealthView::RetentionFigures(
    const contracts::PlatformStore& store) {
    if (!store.retentionSet) return std::nullopt;
    std::vector<std::string> figures{Days(*store.retentionSet) + " set"};
    if (store.retention) figures.push_back(Days(*store.retention) + " running");
    if (store.retentionState) {
        switch (*store.retentionState) {
            case contracts::RetentionState::applying:
                figures.emplace_back("applying");
                break;
            case contracts::RetentionState::failed:
                figures.emplace_back("failed");
                break;
            case contracts::RetentionState::unmanaged:
                figures.emplace_back("can't be changed in the installation settings");
                break;
            // The settled state needs no word; the two day counts already say it.
            case contracts::RetentionState::running:
                break;
        }
    }
    return figures;
}

Table PlatformHealthView::Storage(const contracts::PlatformHealth& report, Moment now) {
    Table table({"storage", "figures"});
    if (report.messageStorage) {
        const contracts::PlatformMessageStorage& storage = *report.messageStorage;
        // A budget of zero counts as none. The flag also goes to the data server rows, so that
        // they agree with this one.
        const bool budget = storage.budgetBytes && *storage.budgetBytes > 0;
        std::vector<std::string> figures;
        if (budget) {
            const std::int64_t limit = *storage.budgetBytes;
            figures.push_back(Of(storage.reservedBytes) + " of its " + Of(limit) + " budget reserved");
            if (auto percent =
                    Percent(static_cast<double>(storage.reservedBytes), static_cast<double>(limit)))
                figures.push_back(std::move(*percent));
            figures.emplace_back("every copy counted");
            // At or above the limit there is no room, so the difference is only worded when it is
            // positive.
            figures.push_back(storage.reservedBytes < limit
                                  ? "room for " +
                                        ByteSizes::Of(static_cast<double>(limit) -
                                                      static_cast<double>(storage.reservedBytes)) +
                                        " more"
                                  : std::string("no room left"));
            figures.push_back(Of(storage.usedBytes) + " stored");
        } else {
            figures.push_back(Of(storage.reservedBytes) + " reserved");
            figures.emplace_back("every copy counted");
            figures.push_back(Of(storage.usedBytes) + " stored");
            figures.emplace_back("no budget");
        }
        if (storage.growthBytesPerDay && *storage.growthBytesPerDay > 0)
            figures.push_back("grows about " + ByteSizes::Of(*storage.growthBytesPerDay) + " a day");
        // Without a budget there is no limit to fill, and without a metric store in the report the
        // estimate is left out, including its remark about too few days.
        if (budget && HasMetricStore(report)) {
            if (auto full = Full(storage)) figures.push_back(std::move(*full));
        }
        table.Add({"message storage", Cells::Joined(figures)});

        if (storage.servers) {
            for (const auto& server : *storage.servers) {
                if (!server) continue;
                table.Add(
                    {"data server " + std::to_string(server->server),
                     Cells::Joined(DataServerFigures(*server, budget, storage.defaultProjectStoreBytes))});
            }
        }
        if (storage.stores) {
            for (const auto& use : *storage.stores) {
                // A store with neither a severity nor a kept span is left out of the table.
                if (!use || (!use->severity && !use->daysKept)) continue;
                table.Add({use->name.value_or(""), Cells::Joined(StoreUseFigures(*use))});
            }
        }
    }
    if (report.stores) {
        for (const auto& store : *report.stores) {
            if (!store) continue;
            const std::string word = PartWord(store->kind.value_or(""));
            table.Add({word, Cells::Joined(StoreFigures(*store, now))});
            // The retention gets a row of its own under the store's, named after it, and only when
            // one was set.
            if (auto retention = RetentionFigures(*store))
                table.Add({word + " retention", Cells::Joined(*retention)});
        }
    }
    return table;
}

}  // namespace duvran::cli
