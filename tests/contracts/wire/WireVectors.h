// Golden vectors of the wire messages: hand-written files (vectors/*.vectors, one per group of
// messages) of cases that read a JSON text as a record and compare what is written back byte for
// byte, and of each record's full document, from which the sweeps are generated.
//
// A file is a list of blocks; "#" starts a comment line, blank lines are skipped, and a line that
// begins with white space continues the line before it (the two are joined with nothing between,
// so a long document may be broken after any comma). Every other line is a directive and its value.
//
//     record <Type>                  a record's documents; one block per registered type
//     required <member> ...          members whose absence fails the read under both sets
//     value <member> ...             members a JSON null fails (numbers, booleans, instants,
//                                    durations and enumerations that are never absent)
//     raw <member> ...               raw JSON values that are never absent: a JSON null reads and
//                                    is written back as null; left out, the record holds nothing
//                                    and cannot be written
//     full <json>                    every member set, in the record's order, as the record writes it
//     empty <json> | fail            what {} reads as, written back; or fail
//
//     case <Type> [strict|lenient]: <what it shows>    read under both sets unless one is named
//     tz <POSIX TZ>                  the machine's time zone while the case runs
//     in <json>                      the text read
//     out <json> | =                 what both sets write of the record read (= the text read)
//     written strict|lenient <json>  what that set writes, where the two differ (the extension
//                                    data of a shared record a wire record embeds)
//     fail [<message>]               the read, or writing what was read, fails, with exactly that
//                                    message where one is given
//     same <json>                    reads as a record equal to the one read from in
//     differs <json>                 reads as a record unequal to it
//     hash-alike                     and the records of same and differs hash as the one of in
//
// From each full document the sweeps check: strict and lenient reads write it back unchanged; each
// member left out fails when required, else reads (a member not of value then written without
// it; a raw member left out cannot be written); each member set to null fails when of value, is
// written back as null when raw, else reads and is written without it; a member
// zzUnknown added fails strictly and is skipped leniently; the first member's name in capitals
// fails strictly and reads leniently.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "contracts/json/DuvranJson.h"

namespace duvran::testing::wire {

struct VectorCase {
    std::string where;  // file:line
    std::string type;
    std::string name;
    std::vector<contracts::JsonOptions> sets;
    std::string timeZone;
    std::string in;
    std::optional<std::string> out;
    // Set by `written`: what the strict and the lenient set write.
    std::optional<std::string> writtenStrict;
    std::optional<std::string> writtenLenient;
    bool fails = false;
    std::optional<std::string> message;
    std::vector<std::string> same;
    std::vector<std::string> differs;
    bool hashAlike = false;
};

struct VectorRecord {
    std::string where;
    std::string type;
    std::vector<std::string> required;
    std::vector<std::string> values;
    std::vector<std::string> raw;
    std::string full;
    bool hasEmpty = false;
};

struct VectorFile {
    std::vector<VectorRecord> records;
    // A record's empty document is one of these, made from its block.
    std::vector<VectorCase> cases;
    // Lines the loader could not take, with where they stand.
    std::vector<std::string> faults;
};

std::filesystem::path VectorFolder();
// The names of the files in the folder, sorted.
std::vector<std::string> VectorFileNames();
VectorFile LoadVectors(const std::string& fileName);

// Each checks with gtest expectations, naming the case in its failures.
void RunCase(const VectorCase& vector);
void SweepRecord(const VectorRecord& record);

}  // namespace duvran::testing::wire
