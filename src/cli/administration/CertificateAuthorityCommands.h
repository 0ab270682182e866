// The certificate authorities of the installation besides the public one: add, set and remove
// under "certificates authority". The add and set forms read the stored authority first and send it
// back with only what the options give replaced.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "cli/base/CliError.h"
#include "cli/options/Verb.h"
#include "contracts/api/CertificateAuthorities.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct CertificateAuthorityCommands {
    // The options of one add or set command.
    struct Flags {
        std::shared_ptr<Verb::TextOption> Acme;
        std::shared_ptr<Verb::TextsOption> Names;
        std::shared_ptr<Verb::TextOption> KeyId;
        std::shared_ptr<Verb::TextOption> Secret;
        std::shared_ptr<Verb::TextsOption> Trust;
        std::shared_ptr<Verb::TextOption> Orders;
        std::shared_ptr<Verb::FlagOption> ClientCertificates;
        std::shared_ptr<Verb::FlagOption> NoClientCertificates;

        friend bool operator==(const Flags&, const Flags&) = default;
    };

    // "authority" with add, set and remove.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Write(TreeOptions& options, Shell& shell, std::string_view word);
    static std::shared_ptr<cmdline::Command> Remove(TreeOptions& options, Shell& shell);

    // The body of the PUT from the options over the stored authority; a refusal (exit 2) when a
    // trust file has no certificate or a new binding lacks a part; neither when the ACME URL or the
    // names are missing.
    using Built = std::variant<std::monostate, contracts::CustomerAuthorityRequest, CliError>;
    static Built Request(const Session& session, const cmdline::ParseResult& parse, const Flags& flags,
                         const std::optional<contracts::CustomerAuthority>& stored);
};

}  // namespace duvran::cli
