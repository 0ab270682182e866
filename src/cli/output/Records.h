// A hub reply or a built document printed as the user asked: indented JSON, or YAML. Member order
// and the text of every number stay as they came; escaping is minimal, so é prints as é. A reply is
// printed only through the redaction of the record it is; a document this program composed of what
// it knows is printed as it stands, but for any private key in it.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/OutputFormat.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/json/Redaction.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct Records {
    // A hub reply, through `shown` (contracts::RedactAs or KeepDeclared of its record), which reads it
    // as that record first. Text that is not JSON, and JSON that does not read or that the redaction
    // refuses, throw json::JsonError, which the run turns into the unreadable-reply error; nothing is
    // printed then, but the texts a record reveals (contracts::RevealedOfUnread), which are printed
    // before the failure, as they can't be shown again.
    static void Write(console::TextWriter& out, std::string_view reply, OutputFormat format,
                      contracts::Redaction shown);
    // One part of a record composed of hub replies: the reply under its name, through its redaction;
    // a part without a reply is left out.
    struct Part {
        std::string_view name;
        std::optional<std::string_view> reply;
        contracts::Redaction shown;
    };
    // The parts as one record, in order. Where a part does not read, it is left out (but for the texts
    // it reveals, contracts::RevealedOfUnread) and its failure is thrown after the record of the rest
    // is printed, so that what a write handed out once is shown whatever part does not read.
    static void WriteParts(console::TextWriter& out, OutputFormat format, std::initializer_list<Part> parts);
    // A JSON value already through its redaction, or one this program composed: any text in it that
    // holds a private key is removed (contracts::AsStored), as from every reply. What a record reveals
    // is printed only through the reply's own redaction (Write and WriteParts above).
    static void Write(console::TextWriter& out, const json::Value& shown, OutputFormat format);
    // A document this program composed, as Write prints it, in one call.
    static void WriteComposed(console::TextWriter& out, std::string_view json, OutputFormat format);
    // JSON of the hub's that a person reads in the table format (an event's body, an entity's data,
    // a section of a description): indented, or compact for a cell, with every private key shown as
    // the mark where it stands, a key spread over a list's texts included (contracts::WithholdKeys).
    // The text ends without a line end.
    static std::string Readable(json::Value value, bool indented = true);
    // Whether JSON text may hold a private key's begin marker, or a part of one, in a text or a name:
    // written out, or behind an escape (contracts::JsonMayHoldKey). What holds none has nothing to
    // withhold, and is printed as it came.
    static bool MayHoldKey(std::string_view json);
    // How the format withholds a private key: shown as the mark in the table, which a person reads;
    // removed from json and yaml, as from a record.
    static contracts::KeyWithholding Withholding(OutputFormat format);
    // A reply's body as the table format reads it: a private key spread over several texts (a list's
    // texts, the members of a record, or one member of a list's records) shows the mark in each of
    // them, so that whatever the table makes of them, cell, line or sentence, holds no part of it; a
    // key in one text is left to TerminalText. None where that changes nothing (no begin marker, or no JSON).
    static std::optional<std::string> ForTable(std::string_view body);
    // The same for the records of a list taken one at a time (a listing's rows read page by page, a
    // command's records before it orders them), the runs going on across them: each record through
    // Next before it is read, shown as the mark for the table, removed for json and yaml (where the
    // record's redaction then withholds the texts that hold a key themselves).
    static contracts::KeyStream ListRuns(OutputFormat format);
    // Records read from a reply and printed one by one in the table format (result lines,
    // sentences): a key spread over one member of several of them shows the mark in each, as
    // ForTable shows it in the reply. None where that changes nothing.
    template <class T>
    static std::optional<std::vector<T>> ForTable(std::span<const T> records);
    // ForTable's records, each as the JSON this program wrote of it: read again as one list, with the
    // mark where a key runs over them; none where that changes nothing, and nothing is read where no
    // record begins a key.
    static std::optional<json::Value::Array> RunsMarked(std::span<const std::string> written);
    // YAML for the yaml format; indented JSON for any other.
    static std::string Compose(std::string_view json, OutputFormat format);
    // Two spaces per level, "\n" line ends, one final "\n".
    static std::string Indent(std::string_view json);
    // Without any white space, with the same escaping.
    static std::string Compact(const json::Value& value);
};

template <class T>
std::optional<std::vector<T>> Records::ForTable(std::span<const T> records) {
    std::vector<std::string> written;
    written.reserve(records.size());
    for (const T& record : records)
        written.push_back(contracts::DuvranJson::Write(record, contracts::DuvranJson::Lenient));
    std::optional<json::Value::Array> marked = RunsMarked(written);
    if (!marked) return std::nullopt;
    std::vector<T> shown;
    shown.reserve(records.size());
    for (json::Value& each : *marked)
        shown.push_back(contracts::DuvranJson::Read<T>(std::move(each), contracts::DuvranJson::Lenient));
    return shown;
}

}  // namespace duvran::cli
