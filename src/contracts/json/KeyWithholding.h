// Withholds the private keys of JSON that is printed: a text that holds one, and a key spread over
// several texts (the elements of a list, lists of lists among them; the members of one record; one
// member of a list's records at any depth of members) or over one stream of records (the log lines a
// command prints as they come). What is withheld is removed, as JSON and YAML print it, or shows
// kKeyWithheld, as a person reads it on a terminal. One walk; the texts that hold no marker cost a
// few searches each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json/PrivateKeyText.h"
#include "platform/json/Value.h"

namespace duvran::contracts {

enum class KeyWithholding : std::uint8_t {
    // A withheld text goes from its list, map or record.
    Remove,
    // The key shows as kKeyWithheld in its text.
    Mark,
};

// What a walk did to a value.
enum class Withheld : std::uint8_t {
    Nothing,
    Some,
    // The value is itself a text to remove: its holder takes it out.
    Whole,
};

// Every private key of the value, in its texts and its members' names at any depth, and across the
// texts of each list and of each record.
Withheld WithholdKeys(json::Value& value, KeyWithholding how);

// Only the keys spread over several texts: the texts that hold a part of one that they do not show
// whole. The redaction withholds a text that holds a key itself, but for what a record reveals.
Withheld WithholdKeyRuns(json::Value& value, KeyWithholding how);

// One stream of records, one at a time (a command's log lines): every private key of each, as
// WithholdKeys, and a key begun in a text of one line and not ended there through the same member
// of the lines after it (or the lines themselves, where they are no records), up to its end line or
// KeyRun::kLongestKeyLines lines.
class KeyStream {
  public:
    // A list read one element at a time (the rows of a paged listing) has no bound but its end; with
    // `runsOnly` the elements' own keys are left to what reads them next (the row's redaction).
    // How many members of a list's or a stream's records may hold a key begun and not yet ended at
    // once; one more is no reply a hub makes (json::JsonError). A member whose text only ends with a
    // marker's first letters, or awaits a key's text, waits for the next record alone, and counts not.
    static constexpr std::size_t kMostOpenRuns = 64;
    static constexpr std::string_view kTooManyOpenRuns = "The reply begins more private keys than it ends.";

    explicit KeyStream(KeyWithholding how, std::size_t bound = KeyRun::kLongestKeyLines, bool runsOnly = false)
        : how_(how), runsOnly_(runsOnly), runs_(bound) {}
    Withheld Next(json::Value& line);
    // Whether a line that holds no begin marker of its own may still lie within a key.
    bool Open() const;

    // The runs of one list or stream: its texts' own, and one per member path of its records that
    // a key was begun in (or a marker cut at, or a begin line left awaiting its key).
    struct Column {
        std::vector<std::string> path;
        KeyRun run;
    };
    struct Runs {
        explicit Runs(std::size_t bound) : texts(bound), bound(bound) {}
        KeyRun texts;
        std::size_t bound;
        std::vector<Column> columns;
        // How many of the columns hold a key begun and not yet ended.
        std::size_t begun = 0;
    };

  private:
    KeyWithholding how_;
    bool runsOnly_;
    Runs runs_;
};

}  // namespace duvran::contracts
