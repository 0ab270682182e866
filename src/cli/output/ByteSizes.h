// Byte counts as people read them: "0 B", "1.5 KiB", "512 MiB of 2 GiB".
#pragma once

#include <string>

namespace duvran::cli {

struct ByteSizes {
    // The number in its unit and the unit's name ("B", "KiB", "MiB", "GiB", "TiB").
    static std::string Of(double count);
    // The used count and the total; the used count without its unit when it shares the total's.
    static std::string Share(double used, double total);
    // 0 (B) to 4 (TiB): the largest unit in which the count, rounded to two decimals (to even at a
    // tie), stays below 1024. A negative count counts as 0.
    static int UnitOf(double count);
    // The count in the unit with at most two decimals, no trailing zeros, a half rounded away from
    // zero (1.125 gives 1.13).
    static std::string Number(double count, int unit);
};

}  // namespace duvran::cli
