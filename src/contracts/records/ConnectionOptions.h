// How a gateway connects to an API's upstream service, and the texts of it that may hold
// placeholders the platform fills from the environment's variables and secrets.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/ClientCertificateSource.h"

namespace duvran::contracts {

// Nothing here is interpreted: the settings travel to and from the hub unchanged. An absent flag
// is not false and an absent time-out is not zero.
struct ConnectionOptions {
    std::optional<bool> useProxy;
    std::optional<bool> allowAutoRedirect;
    std::optional<std::string> automaticDecompression;
    std::optional<bool> useCookies;
    std::optional<Ticks> connectTimeout;
    std::optional<ClientCertificateSource> clientCertificate;
    std::optional<std::string> clientCertificatePassword;
    std::optional<bool> trustEnvironmentCertificates;
    ExtensionData extra;

    friend bool operator==(const ConnectionOptions&, const ConnectionOptions&) = default;
};
BOOST_DESCRIBE_STRUCT(ConnectionOptions, (),
                      (useProxy, allowAutoRedirect, automaticDecompression, useCookies, connectTimeout,
                       clientCertificate, clientCertificatePassword, trustEnvironmentCertificates, extra))
DUVRAN_JSON_BOUND_ONCE(ConnectionOptions)

struct UpstreamSettings {
    // The present ones of: automaticDecompression, the client certificate's secret reference and
    // its password, in that order. No connection gives none.
    static std::vector<std::string> PlaceholderTexts(const std::optional<ConnectionOptions>& connection);
};

}  // namespace duvran::contracts
