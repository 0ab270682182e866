/*
 * Writes each line to the output in the chosen format through one LogLines, so a key spread over
 * several lines is tracked across calls, and gathers ids for a following stream.
 */
#include "cli/views/LinePrinter.h"

#include <limits>

#include "cli/session/Session.h"

namespace duvran::cli {

LinePrinter::LinePrinter(Session& session, bool follows, LogColumns columns)
    : session_(session),
      follows_(follows),
      columns_(std::move(columns)),
      lines_(session.Invocation.Format, session.Shell.OutputIsTerminal) {}

void LinePrinter::Write(std::string_view line) {
    const OutputFormat format = session_.Invocation.Format;
    std::optional<std::string> id;
    if (format == OutputFormat::Table) {
        LogEntry entry = lines_.Entry(line);
        session_.Shell.Out.Write(entry.Write(columns_, false) + "\n");
        id = std::move(entry.Id);
    } else {
        id = LogOutput::IdOf(line);
        if (const std::string text = lines_.Format(line, columns_, false); !text.empty())
            session_.Shell.Out.Write(text);
    }
    // A line counts, and its id is kept, even when nothing of it was printed; the count stops at
    // its maximum instead of overflowing.
    if (printed_ < std::numeric_limits<std::int32_t>::max()) ++printed_;
    if (follows_ && id && ids_.size() < kMostIds) ids_.insert(std::move(*id));
}

void LinePrinter::End() {
    if (printed_ == 0 && session_.Invocation.Format == OutputFormat::Yaml) session_.Shell.Out.Write("[]\n");
}

}  // namespace duvran::cli
