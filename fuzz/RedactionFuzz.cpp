// libFuzzer target for the redaction of hub replies before they are printed: a reply is redacted
// exactly when it reads as the record (lenient set) and, for a record that reveals members, holds a
// text under each of them at its top, and is refused otherwise; whatever the JSON's shape, redacting
// twice gives what redacting once gave; and what is left holds no secret. That last
// is checked against the record's own member lists, walked here apart from the redaction: a member
// the record declares as a secret is gone, a record that holds a secret keeps nothing it does not
// declare, no member under a secret's name is left anywhere else the record does not declare it (an
// undeclared member, raw JSON inside a record that holds a secret, or JSON of another shape than
// declared), a name being a secret's when, without case and without "-", "_", "." and spaces, it is
// one or ends with one (a generic word such as "value" or "key" only as the whole name); and no text
// anywhere, a member's name included, holds a private key in any of its forms, but for the texts a
// record reveals, which it prints once, on purpose, as they are.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "contracts/api/CertificateSettings.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/json/KeyWithholding.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SecretSpec.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

using namespace duvran;

namespace {

using Names = std::span<const std::string_view>;

bool Generic(std::string_view secret) {
    for (std::string_view word : contracts::GenericSecretWords())
        if (word == secret) return true;
    return false;
}

// A secret's name, as said above; names beyond ASCII upper-cased first, as a lenient read compares them.
bool Named(Names names, std::string_view name) {
    std::string bare;
    for (char c : text::ToUpperInvariant(name)) {
        if (c != '-' && c != '_' && c != '.' && !std::isspace(static_cast<unsigned char>(c))) bare += c;
    }
    for (std::string_view secret : names) {
        const std::string upper = text::ToUpperInvariant(secret);
        if (Generic(secret) ? bare == upper
                            : bare.size() >= upper.size() &&
                                  bare.compare(bare.size() - upper.size(), upper.size(), upper) == 0)
            return true;
    }
    return false;
}

// A line break as JSON escapes it, which a text that is JSON printed as it came holds.
bool EscapedBreak(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '\\' && (text[at + 1] == 'n' || text[at + 1] == 'r');
}

// The line of the text that `at` stands in, from `at` to its end.
std::string_view RestOfLine(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && !EscapedBreak(text, end)) ++end;
    return text.substr(at, end - at);
}

// Whether only blanks stand between `at` and the start of its line (or of the text).
bool FirstOnLine(std::string_view text, std::size_t at) {
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
    return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r' || (at >= 2 && EscapedBreak(text, at - 2));
}

// Whether a key's own text follows at `at`, past blanks, line breaks and the separators of a list
// written as one text: a key's header, or 24 base64 letters or more with capitals, small letters and
// digits among them.
bool KeyTextAt(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        if (std::string_view(" \t\r\n,;").find(text[at]) != std::string_view::npos) {
            ++at;
        } else if (EscapedBreak(text, at)) {
            at += 2;
        } else {
            break;
        }
    }
    const std::string_view rest = text.substr(at);
    for (std::string_view header :
         {"Proc-Type:", "DEK-Info:", "Version:", "Comment:", "Hash:", "Charset:", "Subject:", "Encryption:"})
        if (rest.starts_with(header)) return true;
    std::size_t run = 0;
    bool upper = false, lower = false, digit = false;
    for (; run < rest.size(); ++run) {
        const unsigned char c = static_cast<unsigned char>(rest[run]);
        if (!std::isalnum(c) && c != '+' && c != '/' && c != '=') break;
        upper = upper || std::isupper(c);
        lower = lower || std::islower(c);
        digit = digit || std::isdigit(c);
    }
    return run >= 24 && upper && lower && digit;
}

// Where the line of a marker at `at` (of `marker`'s size) names a private key, the end of its label.
std::size_t LabelEnd(std::string_view text, std::size_t at, std::string_view marker, bool putty, bool begin) {
    constexpr std::size_t none = std::string_view::npos;
    const std::string_view line = RestOfLine(text, at + marker.size());
    const std::size_t from = at + marker.size();
    if (!putty) {
        std::size_t best = none;
        for (std::string_view label :
             {std::string_view(marker[4] == '-' ? "PRIVATE KEY-----" : "PRIVATE KEY ----"),
              std::string_view(marker[4] == '-' ? "PRIVATE KEY BLOCK-----" : "\x01")}) {
            const std::size_t found = line.find(label);
            if (found != none) best = std::min(best, from + found + label.size());
        }
        return best;
    }
    if (!begin) return line.starts_with("MAC:") || line.starts_with("Hash:") ? from + line.size() : none;
    // The version, ":", blanks, the algorithm and nothing else but blanks.
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == 0 || i == line.size() || line[i] != ':') return none;
    std::size_t j = ++i;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
    const std::size_t algorithm = j;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j == i || j == algorithm) return none;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
    return j == line.size() ? from + line.size() : none;
}

// Whether a text holds a private key: a begin line of one of its forms (PEM, PGP and OpenSSH armour,
// SSH2, a PuTTY header) first on its line, and after it, before the first end line of its form, a
// letter or a digit; or one after other words on its line with a key's own text right after it.
bool HoldsKey(std::string_view text) {
    constexpr std::string_view begins[] = {"-----BEGIN ", "---- BEGIN ", "PuTTY-User-Key-File-"};
    constexpr std::string_view ends[] = {"-----END ", "---- END ", "Private-"};
    for (std::size_t form = 0; form < 3; ++form) {
        for (std::size_t at = text.find(begins[form]); at != std::string_view::npos;
             at = text.find(begins[form], at + 1)) {
            const std::size_t key = LabelEnd(text, at, begins[form], form == 2, true);
            if (key == std::string_view::npos) continue;
            std::size_t keyEnd = text.size();
            for (std::size_t end = text.find(ends[form], key); end != std::string_view::npos;
                 end = text.find(ends[form], end + 1)) {
                if (LabelEnd(text, end, ends[form], form == 2, false) != std::string_view::npos) {
                    keyEnd = end;
                    break;
                }
            }
            if (!FirstOnLine(text, at)) {
                if (keyEnd > key && KeyTextAt(text.substr(0, keyEnd), key)) return true;
                continue;
            }
            for (std::size_t i = key; i < keyEnd; ++i)
                if (std::isalnum(static_cast<unsigned char>(text[i]))) return true;
        }
    }
    return false;
}

// Whether a text, or a member's name, anywhere holds a private key.
bool HoldsAnyKey(const json::Value& value) {
    if (value.IsString()) return HoldsKey(value.AsString());
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray())
            if (HoldsAnyKey(element)) return true;
    } else if (value.IsObject()) {
        for (const auto& [key, member] : value.AsObject())
            if (HoldsKey(key) || HoldsAnyKey(member)) return true;
    }
    return false;
}

bool HoldsMember(const json::Value& value, Names names) {
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray())
            if (HoldsMember(element, names)) return true;
    } else if (value.IsObject()) {
        for (const auto& [key, member] : value.AsObject())
            if (Named(names, key) || HoldsMember(member, names)) return true;
    }
    return false;
}

template <class T>
struct Shape {
    using type = T;
    static constexpr bool list = false, map = false;
};
template <class T>
struct Shape<std::optional<T>> : Shape<T> {};
template <class T>
struct Shape<std::vector<T>> {
    using type = std::vector<T>;
    using element = T;
    static constexpr bool list = true, map = false;
};
template <class T>
struct Shape<json::OrderedMap<T>> {
    using type = json::OrderedMap<T>;
    using element = T;
    static constexpr bool list = false, map = true;
};

template <class T>
bool Clean(const json::Value& value, Names names, bool inHolder);

// Whether the record reveals the member of that name (matched as a lenient read matches it).
template <class R>
bool Reveals(std::string_view name) {
    if constexpr (requires { contracts::JsonMarkings<R>::revealed; }) {
        for (std::string_view revealed : contracts::JsonMarkings<R>::revealed)
            if (text::EqualsIgnoreCase(revealed, name)) return true;
    }
    return false;
}

template <class R>
bool CleanRecord(const json::Value::Object& object, Names names) {
    constexpr bool holder = contracts::redaction_detail::HoldsSecret<R>();
    for (const auto& [key, member] : object) {
        bool declared = false, clean = true;
        // Named again for the lambda: clang 14 can't capture a structured binding.
        boost::mp11::mp_for_each<boost::describe::describe_members<R, boost::describe::mod_public>>(
            [&, &key = key, &member = member](auto described) {
                using D = decltype(described);
                if (declared || std::string_view(D::name) == "extra" ||
                    !text::EqualsIgnoreCase(contracts::binding_detail::JsonNameOf(D::name), key))
                    return;
                declared = true;
                using M = std::remove_cvref_t<decltype(std::declval<const R&>().*D::pointer)>;
                // A text the record reveals is printed once, on purpose, as it is.
                clean =
                    Reveals<R>(key) ? member.IsString() || member.IsNull() : Clean<M>(member, names, holder);
            });
        // Inside a record that holds a secret nothing undeclared is left; elsewhere nothing under a
        // secret's name.
        if (!declared) clean = !holder && !Named(names, key) && !HoldsMember(member, names);
        if (!clean) return false;
    }
    return true;
}

// Whether the redacted value, declared as T, holds no secret; `inHolder` when it stands in a record
// that holds one.
template <class T>
bool Clean(const json::Value& value, Names names, bool inHolder) {
    using S = Shape<T>;
    using U = typename S::type;
    if constexpr (contracts::redaction_detail::kIsSecret<U>) {
        return false;
    } else if constexpr (S::list || S::map || boost::describe::has_describe_members<U>::value) {
        if (value.IsNull()) return true;
        const bool shaped = S::list ? value.IsArray() : value.IsObject();
        if (!shaped) return !contracts::redaction_detail::HoldsSecret<U>() && !HoldsMember(value, names);
        if constexpr (S::list) {
            for (const json::Value& element : value.AsArray())
                if (!Clean<typename S::element>(element, names, inHolder)) return false;
            return true;
        } else if constexpr (S::map) {
            for (const auto& [key, element] : value.AsObject())
                if (!Clean<typename S::element>(element, names, inHolder)) return false;
            return true;
        } else {
            return CleanRecord<U>(value.AsObject(), names);
        }
    } else if constexpr (contracts::redaction_detail::kIsRaw<U>) {
        // Raw JSON is scrubbed by the secrets' names inside a record that holds one, and printed as
        // sent elsewhere.
        return !inHolder || !HoldsMember(value, names);
    } else {
        // A text, number or date: nothing under a secret's name inside.
        return !HoldsMember(value, names);
    }
}

// A record that reveals members is a reply only with a text under each of them at its top.
template <class T>
bool HoldsRevealed(const json::Value& parsed) {
    if constexpr (requires { contracts::JsonMarkings<T>::revealed; }) {
        for (std::string_view name : contracts::JsonMarkings<T>::revealed) {
            bool held = false;
            for (const auto& [key, member] : parsed.AsObject())
                held = held ||
                       (text::EqualsIgnoreCase(key, name) && member.IsString() && !member.AsString().empty());
            if (!held) return false;
        }
    }
    return true;
}

template <class T>
bool Reads(const json::Value& parsed) {
    try {
        contracts::DuvranJson::Read<T>(parsed, contracts::DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return false;
    }
    return HoldsRevealed<T>(parsed);
}

// The redacted value less the texts the record reveals at its top, which are printed as they are.
template <class T>
json::Value Unrevealed(json::Value value) {
    if (!value.IsObject()) return value;
    json::Value::Object kept;
    for (auto& [key, member] : value.AsObject())
        if (!Reveals<T>(key)) kept.Append(std::move(key), std::move(member));
    return json::Value(std::move(kept));
}

template <class T>
void Check(const json::Value& parsed, Names names) {
    json::Value once = parsed;
    const bool reads = Reads<T>(parsed);
    try {
        contracts::RedactAs<T>(once);
    } catch (const json::JsonError& error) {
        // A record may still be refused for keys begun under more members than any hub writes.
        if (reads && error.Message() != contracts::KeyStream::kTooManyOpenRuns) std::abort();
        return;
    }
    if (!reads) std::abort();
    json::Value twice = json::Parse(json::Write(once));
    contracts::RedactAs<T>(twice);
    if (json::Write(twice) != json::Write(once)) std::abort();
    if (!Clean<T>(once, names, true) || HoldsAnyKey(Unrevealed<T>(once))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Settings = contracts::CertificateSettings;
    using Secrets = contracts::Page<contracts::Document<contracts::SecretSpec>>;
    // A key minted: its stored document, with the key's hash, and the key text it reveals.
    using Minted = contracts::MintedApiKey;
    // The names secrets go by, which the check takes from the redaction, hold the known ones.
    const Names names = contracts::SecretMemberNames();
    if (!Named(names, "key") || !Named(names, "value")) std::abort();

    json::Value parsed;
    try {
        parsed = json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const json::JsonError&) {
        return 0;
    }
    Check<Settings>(parsed, names);
    Check<Secrets>(parsed, names);
    Check<Minted>(parsed, names);
    return 0;
}
