// The result lines of writes: one line per written resource (its kind, name, a past-tense verb and
// details in parentheses) in the table format, or the hub's answer as a record with json and yaml.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CleanUps.h"
#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RecordShape.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

// The address of one written resource; Type is never read from an answer.
struct WrittenAddress {
    std::optional<std::string> Name;
    std::optional<std::string> Project;
    std::optional<std::string> Environment;
    std::optional<std::string> Type;
    std::optional<std::string> Integration;
    std::optional<std::string> Api;
    std::optional<std::string> Version;

    friend bool operator==(const WrittenAddress&, const WrittenAddress&) = default;

    // The answer's "name", "project", "environment", "integration", "api" and "version" (a missing
    // member gives the empty text).
    static WrittenAddress Of(const json::Value* answer);
};

struct Written {
    using Details = std::span<const std::optional<std::string>>;

    // The composed line, terminal-safe, on the session's lines.
    static void Line(const Session& session, std::optional<std::string_view> kind, std::string_view name,
                     std::string_view verb, Details details = {});
    // "kind name verb (details)": the name left out when empty, with no double space.
    static std::string Compose(std::optional<std::string_view> kind, std::string_view name,
                               std::string_view verb, Details details = {});
    static std::string Compose(std::optional<std::string_view> kind, std::string_view name,
                               std::string_view verb,
                               std::initializer_list<std::optional<std::string>> details) {
        return Compose(kind, name, verb, Details(details.begin(), details.size()));
    }
    // The details neither missing nor empty, in order, as " (a, b)" (joined with "; " when one holds
    // a comma); the empty text when none is kept.
    static std::string DetailsOf(Details details);
    // "revision 7" for a tag that isn't empty.
    static std::optional<std::string> Revision(std::optional<std::string_view> tag);
    // "follows latest" for exactly "latest", else "version <version>"; none for a missing or empty one.
    static std::optional<std::string> Version(std::optional<std::string_view> version);

    // With json or yaml, the reply's body on standard output through `shown`, the redaction of the
    // record it is (KeepDeclared of the part a command reads, where it reads only part of it);
    // nothing in the table format, nor for a reply without a body.
    static void Record(const Session& session, const ApiResponse& reply, contracts::Redaction shown);
    // The one reading of a reply that every format prints from: the reply read as its record through
    // `shown`, the redaction json and yaml print it through, so that a table printed of it refuses
    // what they refuse (json::JsonError). A reply without a body is none to read.
    static void ReadAs(std::string_view body, contracts::Redaction shown);
    // Prints through `print` what a write the hub accepted answered, and returns 0; an answer that
    // does not read as its record (json::JsonError) is the unreadable reply that says the change was
    // applied (exit 6), never a bare failure. One write finished through WriteEnd.
    static int Answered(const Session& session, const std::function<void()>& print);
    // One write's answer read once, as its record through `shown`, in every format: then the lines
    // `print` writes (made of what was sent, on the session's lines), and with json or yaml the record
    // (none for an answer without a body). An answer that doesn't read prints neither, and ends the
    // run as the unreadable reply that says the change was applied (exit 6), whatever the format; a
    // refused reply (outside 2xx) is the command's failure, as WriteEnd::Took tells it.
    static int Answered(const Session& session, const ApiResponse& reply, contracts::Redaction shown,
                        const std::function<void()>& print);
    // The same for the answer of a write of one record, which must be that record (`written`).
    static int Answered(const Session& session, const ApiResponse& reply, const RecordShape& written,
                        contracts::Redaction shown, const std::function<void()>& print);
    // Throws as Unreadable when a write's answer that has a body isn't the record written: of its
    // kind, by the names the command asked by (cli/client/RecordShape.h). The answer need hold no
    // spec, nor anything else the record may leave out; an answer without a body is none to hold.
    static void Answering(const RecordShape& written, std::string_view body);
    // Throws the json::JsonError of a reply that is not what the result needs (a JSON object that
    // leaves out the member the result line is made of, a count that is no array), so that the
    // write ends as the unreadable reply that says the change was applied.
    [[noreturn]] static void Unreadable(std::string_view what);
    // The reply's top object when it is one holding each member named (not null; names compared
    // without regard to case, as replies are bound); else throws as Unreadable.
    static json::Value Holding(std::string_view body, std::initializer_list<std::string_view> members);
    // With json or yaml, a record of the write: kind, name, the address's other members that are
    // set, the outcome, the revision when it is a whole number, the answer's id, and its uid when
    // the outcome is "deleted".
    static void Record(const Session& session, std::optional<std::string_view> kind,
                       const WrittenAddress& address, std::optional<std::string_view> outcome,
                       const ApiResponse* reply);
    // That record's compact JSON text.
    static std::string RecordText(std::optional<std::string_view> kind, const WrittenAddress& address,
                                  std::optional<std::string_view> outcome, const ApiResponse* reply);
};

// The one way a command finishes the writes it sent to the hub, one or several, and the reads that
// follow its first write. A refused reply (outside 2xx), or a read after a write that did not read,
// is the command's failure, and nothing more is sent; after a write that took, that failure says the
// change was applied. After a success the result is printed from the reply, read once as its record
// in every format. Where the reply does not read as what the result needs (the printer throws
// json::JsonError), nothing of it is printed and a command of several writes goes on with the next
// one; the command then ends as the unreadable reply that says the change was applied (exit 6),
// whatever the format, never as a bare failure. What a reply holds only once (a secret, a key, a
// link, a site bundle) is printed or written by the command before anything else of the reply is
// read.
//
//   WriteEnd end(session);
//   for (...) {
//       const ApiResponse reply = session.HubClient.Send(...);
//       if (!end.Took(reply, [&] { ...read the reply, then print the result... })) break;
//   }
//   return end.End();
class WriteEnd {
  public:
    explicit WriteEnd(const Session& session) : session_(session) {}

    // One write's reply. False for a refused reply, kept to be printed by End. After a 2xx, `print`
    // prints the result; when it throws json::JsonError, the write counts as one whose reply did not
    // read.
    bool Took(const ApiResponse& reply, const std::function<void()>& print);
    // The same, where `sent` tells what was sent when the answer does not read: one of several
    // writes that went all the same is said, before the run goes on to the next.
    bool Took(const ApiResponse& reply, const std::function<void()>& print, const std::function<void()>& sent);
    // The same for a success already known, whose result `print` prints.
    bool Took(const std::function<void()>& print);
    // A refusal of the command's own after writes that may have taken (a bundle that can't be
    // written, a read after a write that didn't read); End prints it, with the line that the change
    // was applied when a write took.
    void Fail(CliError error);
    // Under the failure that ends the command (the one kept, or the reply that did not read), what
    // was never sent and the command that sends it, so that a command of several writes that
    // stopped part way says what it left.
    void Left(std::string unsent, Fix rest);
    void Left(std::string unsent, std::vector<Fix> rest);
    // The first of a command's writes that a stop at its write `at` left undone: that write itself
    // when the hub answered it with a refusal, which changed nothing; else the one after it, since a
    // write whose answer never came whole may have been made (its failure says so).
    std::size_t LeftFrom(std::size_t at) const { return refused_ ? at : at + 1; }

    // How many writes took, and how many of them end the command as a reply that did not read.
    std::size_t Taken() const { return taken_; }
    std::size_t Unread() const { return unread_; }
    // Every write took and every reply read: what is summed over the replies can be told.
    bool Whole() const { return !failure_ && unread_ == 0; }

    // What a way out of the run (Ctrl+C, a termination request, a hang-up, Ctrl+\) that comes after
    // a write took and before End says, beside the line that the change was applied: the lines of
    // what the stop leaves and the commands for it, as a command of several writes names them
    // before each further write (a write in flight when the run stops may have been made).
    void Pending(std::vector<std::string> lines, std::vector<Fix> rest);

    // The failure kept (its exit code); else, when a reply did not read, the unreadable reply that
    // says the change was applied (exit 6); else `code`, the result's own exit code.
    int End(int code = 0);

  private:
    const Session& session_;
    std::optional<CliError> failure_;
    std::vector<std::pair<std::string, std::vector<Fix>>> left_;
    std::pair<std::vector<std::string>, std::vector<Fix>> pending_;
    std::size_t taken_ = 0;
    std::size_t unread_ = 0;
    bool refused_ = false;
};

}  // namespace duvran::cli
