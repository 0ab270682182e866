/*
 * Starts a browser on a web address and reports whether that worked. Open lets Openable vet the
 * address, takes the command words from DUVRAN_BROWSER or, when that is unset or empty, from
 * PlatformCommand, and passes both to Run. Run starts the child and waits a limited time to judge
 * the outcome. An address that Openable refuses starts no process.
 */
#include "platform/process/BrowserOpener.h"

#include "platform/process/ChildProcess.h"
#include "platform/text/Utf8.h"

#include <sys/stat.h>

namespace duvran::process {
namespace {

// stat follows symbolic links, so a link to a regular file counts; execute permission is not
// looked at.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only `text` is lowered, so `prefix` must already be lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text::AsciiLower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

bool BrowserOpener::Openable(std::string_view address) {
    std::size_t at = 0;
    while (at < address.size()) {
        char32_t cp = text::NextCodePoint(address, at);
        if (cp == '"' || cp < 0x20 || cp == 0x7F || text::IsWhiteSpace(cp)) return false;
    }
    std::size_t rest;
    if (StartsWithIgnoringCase(address, "http://"))
        rest = 7;
    else if (StartsWithIgnoringCase(address, "https://"))
        rest = 8;
    else
        return false;
    std::string_view authority = address.substr(rest);
    // Without a delimiter find_first_of gives npos, and substr then keeps the whole rest.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Cut the user part first, or the colon in "user:pw@host" would be taken for the start of a
    // port.
    if (std::size_t user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    std::string_view port;
    // A bracketed host contains colons itself, so the port is looked for after the ']':
    // "[::1]:8080" leaves ":8080". A `close` of 1 means empty brackets.
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        port = authority.substr(close + 1);
        if (!port.empty() && port.front() != ':') return false;
    } else {
        std::size_t colon = authority.find(':');
        if (colon == 0 || authority.empty()) return false;
        if (colon != std::string_view::npos) port = authority.substr(colon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        if (port.size() > 5) return false;
        unsigned value = 0;
        for (char c : port) {
            if (!text::IsAsciiDigit(c)) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 65535) return false;
    }
    return true;
}

std::vector<std::string> BrowserOpener::Command(std::string_view text,
                                                const std::function<bool(const std::string&)>& fileExists) {
    std::string trimmed(text::Trim(text));
    // A value that names an existing file is one word, so a path with spaces needs no quotes.
    if (!trimmed.empty() && fileExists(trimmed)) return {trimmed};
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: `a "" b` gives three words, while a run of
    // spaces adds none.
    bool started = false;
    bool quoted = false;
    for (char c : text) {
        // Quotes group but do not end a word: `x "a b"c` gives `x` and `a bc`. An unclosed quote
        // runs to the end of the text.
        if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (c == ' ' && !quoted) {
            if (started) words.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is cleared before reuse.
            word.clear();
            started = false;
        } else {
            word += c;
            started = true;
        }
    }
    if (started) words.push_back(std::move(word));
    return words;
}

bool BrowserOpener::Run(const std::vector<std::string>& words, std::string_view address,
                        std::chrono::milliseconds patience, const std::stop_token& stop) {
    // A DUVRAN_BROWSER of spaces only ends here, with no fallback to PlatformCommand.
    if (words.empty()) return false;
    StartOptions options;
    options.arguments = words;
    // The address goes last, as an argument of its own, and is never split into words.
    options.arguments.emplace_back(address);
    auto started = ChildProcess::Start(options);
    auto* child = std::get_if<ChildProcess>(&started);
    if (!child) return false;
    switch (child->Wait(std::chrono::steady_clock::now() + patience, stop)) {
        case WaitEnd::Ready:
            // The command ended within `patience`, so its own exit status decides.
            return child->Status()->Succeeded();
        case WaitEnd::TimedOut:
            // A browser that stays in the foreground: it was started, so it is left to the user.
            child->Detach();
            return true;
        case WaitEnd::Stopped:
            // The child is let go here too, but the caller gets false because the outcome was not
            // awaited.
            child->Detach();
            return false;
    }
    return false;
}

bool BrowserOpener::Open(const console::Variables& variables, std::string_view address,
                         const std::stop_token& stop) {
    if (!Openable(address)) return false;
    auto browser = variables.find("DUVRAN_BROWSER");
    std::vector<std::string> words = browser != variables.end() && !browser->second.empty()
                                         ? Command(browser->second, IsFile)
                                         : PlatformCommand();
    return Run(words, address, std::chrono::seconds(10), stop);
}

}  // namespace duvran::process
