// The certificate, DNS connection and certificate authority commands: the managed certificates
// listed, one shown in detail, and a renewal asked of the hub.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/kit/Groups.h"
#include "contracts/api/CertificateList.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
struct TreeOptions;

struct CertificateCommands {
    // Adds certificates to the root; and the certificate kinds to get and describe.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);

    static std::shared_ptr<cmdline::Command> Renew(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> List(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Describe(TreeOptions& options, Shell& shell);

    // The name with the environment of a client certificate.
    static std::string NameOf(const contracts::ManagedCertificate& certificate);
    // The state keyword in words, capitalised; "-" without one.
    static std::string StateOf(const std::optional<std::string>& state);
    // The detail block of one certificate.
    static std::string Compose(const contracts::ManagedCertificate& certificate);
};

}  // namespace duvran::cli
