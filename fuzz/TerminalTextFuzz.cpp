// libFuzzer target for terminal-safe text, fed with hub text: what Visible and VisibleLines give
// needs no further writing out (line breaks aside), a log line printed as JSON on a terminal holds
// nothing that steers it, and printed JSON and YAML keep the marks that reorder text written out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/base/TerminalText.h"
#include "cli/base/YamlText.h"
#include "cli/views/LogEntry.h"
#include "platform/json/Value.h"
#include "platform/json/Writer.h"
#include "platform/text/DirectionControls.h"
#include "platform/text/Utf8.h"

using namespace duvran;
using namespace duvran::cli;

namespace {

// Whether a line-broken text holds anything written out, but its LF line breaks.
bool Steers(std::string_view text) {
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (TerminalText::NeedsWritingOut(text.substr(at, end - at))) return true;
        at = end + 1;
    }
    return false;
}

bool HoldsDirectionControl(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (text::IsDirectionControl(text::NextCodePoint(text, at))) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (TerminalText::NeedsWritingOut(TerminalText::Visible(text))) std::abort();
    if (Steers(TerminalText::VisibleLines(text))) std::abort();
    if (text.find('\n') == std::string_view::npos &&
        Steers(LogOutput::Format(text, OutputFormat::Json, {}, false, true)))
        std::abort();
    const json::Value value = json::Value::String(text);
    if (HoldsDirectionControl(json::Write(value, {.escaping = json::Escaping::Minimal}))) std::abort();
    if (HoldsDirectionControl(YamlText::Write(value))) std::abort();
    return 0;
}
