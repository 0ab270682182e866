#include "cli/commands/CertificateCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void CertificateCommands::AddTo(TreeOptions& /*options*/, cmdline::Command& root, const Groups& /*groups*/,
                                Shell& /*shell*/) {
    root.Add(Verb::Named("certificates",
                         "Renew certificates, and manage DNS connections and certificate authorities."));
}

}  // namespace duvran::cli
