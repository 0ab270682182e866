// libFuzzer target for server addresses and the URL reading under them: every address the reader
// takes keeps what the program relies on. A parsed URL's own forms (origin, the address without its
// query, the encrypted form) read back as the same server; an address is the same server as itself;
// a shown address carries no user information; the write-position key is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/client/PositionFile.h"
#include "cli/client/Url.h"
#include "cli/context/LoginLine.h"
#include "cli/context/ServerAddress.h"

using namespace duvran::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string shown = Url::ForDisplay(text);
    const std::string key = PositionFile::KeyOf(text);
    if (PositionFile::KeyOf(key) != key) std::abort();
    LoginLine::For(text, "fuzz");

    if (auto any = Url::Parse(text)) {
        if (any->Path.empty() || any->Path.front() != '/') std::abort();
        if (auto again = Url::Parse(any->Origin());
            !again || again->Host != any->Host || again->Port != any->Port)
            std::abort();
    }

    const auto url = ServerAddress::TryRead(text);
    if (!url) {
        // Texts that are no address are the same server only as themselves.
        if (!ServerAddress::Same(text, text)) std::abort();
        return 0;
    }
    if (url->Scheme != "http" && url->Scheme != "https") std::abort();
    if (!ServerAddress::Same(text, text)) std::abort();
    // What messages show of the address is still the address, without a user name or password.
    if (const auto seen = Url::ReadHttp(shown); !seen || seen->HasUserInfo || seen->Host != url->Host)
        std::abort();
    if (!ServerAddress::Same(text, url->WithoutQuery())) std::abort();
    if (!ServerAddress::Same(key, url->WithoutQuery())) std::abort();

    const std::string encrypted = ServerAddress::Encrypted(*url);
    const auto secure = ServerAddress::TryRead(encrypted);
    if (!secure || secure->Scheme != "https" || secure->Host != url->Host) std::abort();
    if (ServerAddress::LeavesKeyUnencrypted(*secure)) std::abort();
    if (ServerAddress::ContextName(*url).empty()) std::abort();
    ServerAddress::IsThisMachine(*url);
    return 0;
}
