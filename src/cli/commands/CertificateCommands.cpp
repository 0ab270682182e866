/*
 * Builds the certificates command and adds it to the root. The DNS connection group and the
 * certificate authority group, each built by its own class from the same options and shell, go
 * under it first.
 */
#include "cli/commands/CertificateCommands.h"

#include <stdexcept>

#include "cli/commands/CertificateAuthorityCommands.h"
#include "cli/commands/CertificateDnsCommands.h"
#include "cli/options/Verb.h"

namespace duvran::cli {

void CertificateCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& /*groups*/,
                                Shell& shell) {
    auto certificates = Verb::Named(
        "certificates", "Renew certificates, and manage DNS connections and certificate authorities.");
    certificates->Add(CertificateDnsCommands::Group(options, shell));
    certificates->Add(CertificateAuthorityCommands::Group(options, shell));
    root.Add(certificates);
}

}  // namespace duvran::cli
