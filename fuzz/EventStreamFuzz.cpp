// libFuzzer target for the event stream (server-sent events) a hub pushes: the reply is read
// through the program's own client over a loopback connection, once in the pieces the input sets
// and once whole, and the events must be the same; every event is well formed UTF-8 text no larger
// than the client's line limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "LoopbackServer.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/EventStream.h"
#include "platform/text/Utf8.h"

using namespace duvran;
using namespace duvran::cli;

namespace {

std::vector<ServerSentEvent> Events(DuvranClient& client) {
    EventStream stream = EventStream::Open(client, "api/v1/events", "event");
    if (stream.Failure()) std::abort();
    std::vector<ServerSentEvent> events;
    const auto lost =
        stream.Read([&](const ServerSentEvent& event) { events.push_back(event); }, std::nullopt);
    if (lost) std::abort();  // the server ended the reply as it meant to
    for (const auto& event : events) {
        if (event.Type.empty() || event.Id.find('\0') != std::string::npos) std::abort();
        if (event.Data.find('\r') != std::string::npos) std::abort();
        if (!text::IsValidUtf8(event.Data) || event.Data.size() > client.LineLimit()) std::abort();
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::LoopbackServer server("text/event-stream");
    static DuvranClient client(DuvranClientOptions{.server = server.Url()});
    const auto pieces = fuzzing::Pieces(std::string_view(reinterpret_cast<const char*>(data), size));
    server.Answer(pieces);
    const auto cut = Events(client);
    server.Answer({fuzzing::Joined(pieces)});
    if (Events(client) != cut) std::abort();
    return 0;
}
