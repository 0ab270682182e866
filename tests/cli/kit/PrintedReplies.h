// The commands of the program that print what the hub answers, each with a line that runs it and
// good replies to the reads it makes (and to the writes it sends), in which a secret the reply's
// record holds stands as `kSecret`. The redaction sweep plants more of it into those replies, under
// every secret's name and in every shape a reply can drift to, and holds each command to printing it
// nowhere; the list is checked against the tree, so a command added without a row fails a test.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/kit/WritingCommands.h"
#include "support/SharedRows.h"

namespace duvran::cli {

// The text of a secret in the rows' replies; the sweep finds it wherever it was printed.
inline constexpr std::string_view kSecret = "SWEPT-SECRET-7Q";

// One command that prints a reply.
struct PrintingCommand {
    std::string name;  // its words in the tree, then " --option" or " (a form)" for another form
    std::vector<std::string> words;  // the line run
    HubReads reads = {};             // "route" or "METHOD target", each with its good reply
    // The good reply of every write it sends, but those of `writes` ("METHOD target").
    std::string answer = R"({"name":"n","spec":{}})";
    HubReads writes = {};
    // Members of the top reply whose objects are no records (maps whose keys are data, such as
    // labels, figures and headers; raw JSON of a record without a secret, which is printed as the
    // hub sent it, such as the user's own content): nothing is planted in them.
    std::vector<std::string> asSent = {};
    // Why its good run prints no record with json (or does not end with 0), where it can't.
    const char* unprinted = nullptr;
    // The members of its replies whose texts it shows on purpose, once (a revealed secret, what a
    // write hands out once): whatever they hold is printed whole, a private key included.
    std::vector<std::string> revealed = {};
};

// Every command that prints a reply of the hub: the writers of WritingCommands() and the commands
// that only ask with POST (AskingReads()) with the answers their requests need, and the readers.
std::vector<PrintingCommand> PrintingCommands();
// The same, made once for the process, as the parameters of the sweeps' tests.
const std::vector<testing::SharedRow<PrintingCommand>>& PrintingRows();

// Whether two of a row's reply targets ("route" or "METHOD target") name one reply: the same method
// and route, and the same query pairs in any order (a format may ask with its own order).
bool SameReply(const std::string& one, const std::string& other);

// How a row's run ended: its exit code, what it printed (the hub's address as "<hub>", which is
// another in every run) and the requests the hub took.
struct PrintedRun {
    int code = 0;
    std::string out;
    std::string error;
    std::vector<testing::RecordedRequest> requests = {};
};

// The row run in `format` (the words added to its line) with its reply `reply` ("route" or "METHOD
// target" of its reads and writes, asked in any order of its query pairs; "" for the answer of every
// other write) given as `replaced`, or failed with `status`; none replaces nothing.
PrintedRun RunPrinting(const PrintingCommand& c, const std::string& reply, const std::string* replaced,
                       const std::vector<std::string>& format, int status = 200);

// A command of the tree the sweep leaves out, and why.
struct LeftOut {
    const char* name;
    const char* reason;
};
std::span<const LeftOut> LeftOutOfTheSweep();

}  // namespace duvran::cli
