// A hub reply or a built document printed as the user asked: indented JSON, or YAML. Member order
// and the text of every number stay as they came; escaping is minimal, so é prints as é. A reply is
// printed only through the redaction of the record it is; a document this program composed of what
// it knows is printed as it stands, but for any private key in it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/output/OutputFormat.h"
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
    // YAML for the yaml format; indented JSON for any other.
    static std::string Compose(std::string_view json, OutputFormat format);
    // Two spaces per level, "\n" line ends, one final "\n".
    static std::string Indent(std::string_view json);
    // Without any white space, with the same escaping.
    static std::string Compact(const json::Value& value);
};

}  // namespace duvran::cli
