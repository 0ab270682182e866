// libFuzzer target for the line replies a hub streams (one record per line): the reply is read
// through the program's own client over a loopback connection, once in the pieces the input sets
// and once whole, and the lines must be the same; no line is empty, holds a line end or is other
// than UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "LoopbackServer.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/LineStream.h"
#include "platform/text/Utf8.h"

using namespace duvran;
using namespace duvran::cli;

namespace {

std::vector<std::string> Lines(DuvranClient& client) {
    LineStream stream = LineStream::Open(client, "api/v1/logs", "log line");
    if (stream.Failure()) std::abort();
    std::vector<std::string> lines;
    if (!stream.Read([&](const std::string& line) { lines.push_back(line); })) std::abort();
    for (const auto& line : lines) {
        if (line.empty() || line.find_first_of("\r\n") != std::string::npos) std::abort();
        if (!text::IsValidUtf8(line)) std::abort();
    }
    if (stream.Count() != static_cast<std::int32_t>(lines.size())) std::abort();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::LoopbackServer server("text/plain; charset=utf-8");
    static DuvranClient client(DuvranClientOptions{.server = server.Url()});
    const auto pieces = fuzzing::Pieces(std::string_view(reinterpret_cast<const char*>(data), size));
    server.Answer(pieces);
    const auto cut = Lines(client);
    server.Answer({fuzzing::Joined(pieces)});
    if (Lines(client) != cut) std::abort();
    return 0;
}
