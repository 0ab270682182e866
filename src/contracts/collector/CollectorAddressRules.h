// The collector rules about where a configuration listens and writes: ports the platform uses and
// paths outside the forwarder's folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/collector/CollectorRules.h"

namespace duvran::contracts {

struct CollectorAddressRules {
    static constexpr std::array<std::int64_t, 4> ReservedPorts{14317, 14318, 14319, 8888};
    static constexpr std::array<std::string_view, 5> AnyHosts{"", "0.0.0.0", "::", "localhost", "127.0.0.1"};
    static constexpr std::array<std::string_view, 3> PortSections{"receivers", "exporters", "extensions"};
    static constexpr std::array<std::string_view, 2> AddressKeys{"endpoint", "listen_address"};
    static constexpr std::string_view kWritableRoot = "/var/lib/otelcol";

    struct Address {
        std::string host;
        std::int64_t port = 0;
    };
    // "0.0.0.0:8888", "[::]:14317", "http://user@host:1/path": the host and port, or none.
    static std::optional<Address> ReadAddress(std::string_view text);
    static bool IsWritable(std::string_view path);

    static void ReservedPortRefusals(const CollectorTree& tree, CollectorRefusals& out);
    static void WritablePathRefusals(const CollectorTree& tree, CollectorRefusals& out);
};

}  // namespace duvran::contracts
