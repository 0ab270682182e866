/*
 * Looks at a hub once, with a GET whose TLS check records the handshake instead of insisting on a
 * trusted chain. The result joins two sources: the certificates and errors noted during the
 * handshake, and the authority parsed from the reply body. A body that doesn't parse costs only
 * the second part.
 */
#include "cli/trust/PinnedAuthority.h"

#include "cli/base/Cancellation.h"
#include "cli/client/Url.h"
#include "cli/trust/ServerCertificateCheck.h"
#include "contracts/json/DuvranJson.h"
#include "platform/http/Client.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

std::optional<contracts::PlatformAuthorityView> PinnedAuthority::Read(std::string_view body) {
    try {
        return contracts::DuvranJson::Read<contracts::PlatformAuthorityView>(body,
                                                                             contracts::DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

std::optional<PinnedAuthority::Probe> PinnedAuthority::ProbeServer(std::string_view server,
                                                                   const console::Variables& environment,
                                                                   std::stop_token cancel,
                                                                   std::chrono::milliseconds timeout) {
    auto url = Url::Parse(server);
    if (!url || url->Scheme != "https") return std::nullopt;
    std::string base = url->Origin() + url->Path;
    if (base.back() != '/') base += '/';

    // Shared between the TLS check, which fills it during the handshake, and this function, which
    // reads it only after Send has returned.
    auto record = std::make_shared<crypto::HandshakeRecord>();
    http::ClientOptions options;
    options.proxies = http::ProxySettings::FromVariables(environment);
    options.tlsCheck = ServerCertificateCheck::Recording(record);
    options.timeout = timeout;
    http::Client client(std::move(options));

    http::Request request;
    request.url = base + std::string(kAuthorityRoute);
    auto result = client.Send(request, cancel);
    // Tested before Failed, so that a cancelled run ends as cancelled and isn't taken for a server
    // that gave no answer.
    if (result.WasCancelled()) throw OperationCancelled();
    if (result.Failed()) return std::nullopt;

    const http::Reply& reply = result.Value();
    Probe probe;
    probe.Errors = record->errors;
    probe.Presented = record->presented;
    probe.Intermediates = record->sent;
    // A status such as 404 leaves the authority empty, but the probe is still returned with the
    // certificates it saw.
    if (reply.status >= 200 && reply.status <= 299) probe.Authority = Read(reply.body);
    return probe;
}

}  // namespace duvran::cli
