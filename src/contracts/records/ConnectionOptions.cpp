/*
 * Gathers the texts of a connection in which the platform may fill placeholders, as copies that
 * outlive the connection.
 */
#include "contracts/records/ConnectionOptions.h"

namespace duvran::contracts {

std::vector<std::string> UpstreamSettings::PlaceholderTexts(
    const std::optional<ConnectionOptions>& connection) {
    std::vector<std::string> texts;
    if (!connection) return texts;
    if (connection->automaticDecompression) texts.push_back(*connection->automaticDecompression);
    // A certificate in the object form has no value and adds nothing, so positions in the list are
    // not fixed.
    if (connection->clientCertificate && connection->clientCertificate->value) {
        texts.push_back(*connection->clientCertificate->value);
    }
    if (connection->clientCertificatePassword) texts.push_back(*connection->clientCertificatePassword);
    return texts;
}

}  // namespace duvran::contracts
