// Prints the lines of one page as they are read, in the run's output format, counting them and
// keeping the ids a following stream must not print again; the stream goes on from the page's lines,
// a key begun in them included.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "cli/views/LogEntry.h"

namespace duvran::cli {

class Session;

class LinePrinter {
  public:
    LinePrinter(Session& session, bool follows, LogColumns columns);

    void Write(std::string_view line);
    // An empty page in yaml is still one list: "[]".
    void End();

    std::int32_t Printed() const { return printed_; }
    const std::set<std::string>& Ids() const { return ids_; }
    LogLines& Lines() { return lines_; }

    // A page holds at most 5,000 lines; a hub that sends more does not grow the set past this.
    static constexpr std::size_t kMostIds = 100'000;

  private:
    Session& session_;
    bool follows_;
    LogColumns columns_;
    LogLines lines_;
    std::int32_t printed_ = 0;
    std::set<std::string> ids_;
};

}  // namespace duvran::cli
