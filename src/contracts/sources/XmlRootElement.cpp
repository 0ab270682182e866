/*
 * Finds the local name of an XML document's root element with one forward scan that stops after
 * the root's start tag. RootScanner keeps a cursor that its methods move along: Run passes over
 * the declaration, comments, instructions and document type, then hands the first other tag to
 * StartTag. Attributes are gathered before namespaces are checked, because a prefix may be used
 * ahead of its declaration. Failure at any step ends the scan without a result, so a cursor left
 * halfway is never resumed.
 */
#include "contracts/sources/XmlRootElement.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

// The one value Namespaced accepts for a declaration of the "xml" prefix.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The gaps between the ranges are meant: 0xD7 and 0xF7, for example, are the multiplication and
// division signs. A colon counts as a name character here; SplitQName decides later whether it
// stands in a valid place.
bool IsNameStart(char32_t c) {
    if (c < 0x80) return text::IsAsciiLetter(static_cast<char>(c)) || c == '_' || c == ':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, "-" and "." may continue a name but not begin one, so "a1" is a name and "1a" is not.
bool IsNameChar(char32_t c) {
    if (c < 0x80) return IsNameStart(c) || text::IsAsciiDigit(static_cast<char>(c)) || c == '-' || c == '.';
    return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates,
// and 0xFFFE and 0xFFFF.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name split at its one colon; a name with a leading, trailing or second colon is not one.
struct QName {
    std::string_view whole;
    std::string_view prefix;
    std::string_view local;
};

// "a:b" gives prefix "a" and local "b"; a name without a colon has an empty prefix and is its own
// local name. "a:", ":b" and "a:b:c" give none.
std::optional<QName> SplitQName(std::string_view name) {
    std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return QName{name, {}, name};
    if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return QName{name, name.substr(0, colon), name.substr(colon + 1)};
}

// Holds one cursor over a text it does not own, and is meant for a single Run from the start.
class RootScanner {
public:
    explicit RootScanner(std::string_view s) : s_(s) {}

    std::optional<std::string_view> Run() {
        // The white space test keeps an instruction such as "<?xml-stylesheet" from being taken
        // for a declaration. This is tried only at position 0; after leading white space, "<?xml"
        // reaches ProcessingInstruction, which refuses it.
        if (At("<?xml") && s_.size() > 5 && IsXmlSpace(s_[5]) && !XmlDeclaration()) return std::nullopt;
        bool sawDocumentType = false;
        while (true) {
            SkipSpace();
            if (Eof() || s_[p_] != '<') return std::nullopt;  // no root, or text before it
            bool ok;
            // The special openings have to be tried before StartTag. Any other "<!" ends up there
            // and fails, since "!" cannot begin a name.
            if (At("<!--")) {
                ok = Comment();
            } else if (At("<?")) {
                ok = ProcessingInstruction();
            } else if (At("<!DOCTYPE")) {
                ok = !sawDocumentType && DocumentType();
                sawDocumentType = true;
            } else {
                auto root = StartTag();
                // Characters are checked only now, because p_ then marks the end of the start tag
                // and one pass covers everything read so far.
                if (!root || !AllXmlChars()) return std::nullopt;
                return root;
            }
            if (!ok) return std::nullopt;
        }
    }

private:
    std::string_view s_;
    // Must not go beyond s_.size(), because the substr call in At throws past the end.
    std::size_t p_ = 0;

    bool Eof() const { return p_ >= s_.size(); }
    bool At(std::string_view literal) const { return s_.substr(p_, literal.size()) == literal; }
    bool Take(char c) {
        if (Eof() || s_[p_] != c) return false;
        ++p_;
        return true;
    }
    // Leaves the cursor alone on a mismatch, so callers can try one literal after another at the
    // same place.
    bool Take(std::string_view literal) {
        if (!At(literal)) return false;
        p_ += literal.size();
        return true;
    }
    // Tells whether there was any white space, which callers use where XML requires some between
    // two parts.
    bool SkipSpace() {
        std::size_t start = p_;
        while (!Eof() && IsXmlSpace(s_[p_])) ++p_;
        return p_ > start;
    }
    // Moves past the next occurrence of end.
    bool SkipPast(std::string_view end) {
        std::size_t at = s_.find(end, p_);
        if (at == std::string_view::npos) return false;
        p_ = at + end.size();
        return true;
    }

    std::optional<std::string_view> Name() {
        std::size_t start = p_;
        std::size_t at = p_;
        if (at >= s_.size() || !IsNameStart(text::NextCodePoint(s_, at))) return std::nullopt;
        p_ = at;
        while (p_ < s_.size()) {
            // Decoding moves the copy, not the cursor, so the character that ends the name is left
            // for the caller.
            std::size_t next = p_;
            if (!IsNameChar(text::NextCodePoint(s_, next))) break;
            p_ = next;
        }
        return s_.substr(start, p_ - start);
    }

    std::optional<std::string_view> Quoted() {
        if (Eof() || (s_[p_] != '"' && s_[p_] != '\'')) return std::nullopt;
        // Only the same kind of quote closes the literal, so the other kind may appear inside it.
        std::size_t close = s_.find(s_[p_], p_ + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view value = s_.substr(p_ + 1, close - p_ - 1);
        p_ = close + 1;
        return value;
    }

    bool Equals() {
        SkipSpace();
        if (!Take('=')) return false;
        SkipSpace();
        return true;
    }

    // <?xml version="1.0" encoding="..." standalone="..."?>, in this order, version required.
    bool XmlDeclaration() {
        // Just past "<?xml"; Run has already seen white space at this position.
        p_ = 5;
        SkipSpace();
        if (!Take("version") || !Equals() || Quoted() != std::optional<std::string_view>("1.0")) return false;
        // The flag makes white space compulsory before "encoding" and "standalone". If encoding is
        // absent it still holds for standalone; with no white space at all, only "?>" can follow.
        bool space = SkipSpace();
        if (space && Take("encoding")) {
            auto name = Equals() ? Quoted() : std::nullopt;
            if (!name || name->empty() || !text::IsAsciiLetter(name->front())) return false;
            for (char c : *name) {
                if (!text::IsAsciiLetter(c) && !text::IsAsciiDigit(c) && c != '.' && c != '_' && c != '-') {
                    return false;
                }
            }
            space = SkipSpace();
        }
        if (space && Take("standalone")) {
            auto value = Equals() ? Quoted() : std::nullopt;
            if (value != std::optional<std::string_view>("yes") && value != std::optional<std::string_view>("no")) {
                return false;
            }
            SkipSpace();
        }
        return Take("?>");
    }

    bool Comment() {
        p_ += 4;
        // XML forbids "--" inside a comment, so the first one found must be part of "-->". Both
        // "<!-- a -- b -->" and an ending of "--->" are refused. The search starts after the
        // opening, whose own dashes therefore do not count.
        std::size_t dashes = s_.find("--", p_);
        if (dashes == std::string_view::npos || dashes + 2 >= s_.size() || s_[dashes + 2] != '>') return false;
        p_ = dashes + 3;
        return true;
    }

    bool ProcessingInstruction() {
        p_ += 2;
        auto target = Name();
        if (!target || target->find(':') != std::string_view::npos) return false;
        if (text::EqualsIgnoreCase(*target, "xml")) return false;  // a declaration out of place
        // The target is followed either directly by "?>" or by white space and then free text up
        // to the first "?>".
        if (Take("?>")) return true;
        return SkipSpace() && SkipPast("?>");
    }

    // <!DOCTYPE name [external id] [internal subset]>: skipped, never processed.
    bool DocumentType() {
        p_ += 9;
        if (!SkipSpace()) return false;
        auto name = Name();
        if (!name || !SplitQName(*name)) return false;
        bool space = SkipSpace();
        if (space && Take("SYSTEM")) {
            if (!SkipSpace() || !Quoted()) return false;
            SkipSpace();
        } else if (space && Take("PUBLIC")) {
            // A public identifier must be followed by a system literal, with white space between
            // the two.
            if (!SkipSpace() || !Quoted() || !SkipSpace() || !Quoted()) return false;
            SkipSpace();
        }
        if (Take('[')) {
            if (!InternalSubset()) return false;
            SkipSpace();
        }
        return Take('>');
    }

    // Up to the ']' that closes the subset, past quoted literals, comments and instructions.
    bool InternalSubset() {
        while (!Eof()) {
            char c = s_[p_];
            if (c == ']') {
                ++p_;
                return true;
            }
            if (c == '"' || c == '\'') {
                if (!Quoted()) return false;
            } else if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!SkipPast("?>")) return false;
            } else {
                ++p_;
            }
        }
        return false;
    }

    // &name; with a predefined name, or a character reference to an XML character.
    static bool ValidReferences(std::string_view value) {
        std::size_t at = 0;
        while ((at = value.find('&', at)) != std::string_view::npos) {
            std::size_t semi = value.find(';', at);
            if (semi == std::string_view::npos) return false;
            std::string_view ref = value.substr(at + 1, semi - at - 1);
            at = semi + 1;
            if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "apos" || ref == "quot") continue;
            if (ref.size() < 2 || ref[0] != '#') return false;
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            // Eight digits are the most that fit char32_t without overflow: 0xFFFFFFFF in hex,
            // 99999999 in decimal. Empty digits, as in "&#x;", are refused here too.
            if (digits.empty() || digits.size() > 8) return false;
            char32_t code = 0;
            for (char d : digits) {
                int v;
                if (text::IsAsciiDigit(d)) v = d - '0';
                else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                else return false;
                // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. "&#0;" also parses, but
                // IsXmlChar then refuses it.
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
            }
            if (!IsXmlChar(code)) return false;
        }
        return true;
    }

    struct Attribute {
        QName name;
        std::string_view value;
    };

    // Expects the cursor on "<" and leaves it just after the closing ">", where AllXmlChars stops
    // reading.
    std::optional<std::string_view> StartTag() {
        ++p_;
        auto raw = Name();
        auto element = raw ? SplitQName(*raw) : std::nullopt;
        if (!element) return std::nullopt;
        std::vector<Attribute> attributes;
        while (true) {
            // White space before the closing ">" or "/>" is optional, but before an attribute it
            // is required, so a="1"b="2" fails.
            bool space = SkipSpace();
            if (Take('>') || Take("/>")) break;
            if (!space) return std::nullopt;  // also the end of the text: the tag is cut short
            auto attributeName = Name();
            auto name = attributeName ? SplitQName(*attributeName) : std::nullopt;
            if (!name || !Equals()) return std::nullopt;
            auto value = Quoted();
            if (!value || value->find('<') != std::string_view::npos || !ValidReferences(*value)) return std::nullopt;
            attributes.push_back({*name, *value});
        }
        // In <p:a xmlns:p="u"> the element's prefix comes before its declaration, so this check
        // has to wait for the full list.
        return Namespaced(*element, attributes) ? std::optional(element->local) : std::nullopt;
    }

    // Attributes are unique and every prefix in use is declared on the root itself.
    static bool Namespaced(const QName& element, const std::vector<Attribute>& attributes) {
        std::unordered_set<std::string_view> names;
        std::unordered_set<std::string_view> declared;
        // The first pass only collects declarations, so the second does not depend on attribute
        // order. A plain "xmlns" has no prefix and so declares none; a prefix bound to an empty
        // value is refused.
        for (const auto& a : attributes) {
            if (!names.insert(a.name.whole).second) return false;
            if (a.name.prefix != "xmlns") continue;
            if (a.name.local == "xmlns" || a.value.empty()) return false;
            if (a.name.local == "xml" && a.value != kXmlNamespace) return false;
            declared.insert(a.name.local);
        }
        auto bound = [&](std::string_view prefix) {
            // No prefix needs no declaration, and "xml" is bound by the namespace standard itself.
            return prefix.empty() || prefix == "xml" || declared.count(prefix) > 0;
        };
        if (element.prefix == "xmlns" || !bound(element.prefix)) return false;
        for (const auto& a : attributes) {
            if (a.name.prefix != "xmlns" && !bound(a.name.prefix)) return false;
        }
        return true;
    }

    // Only XML characters up to the end of the root's start tag.
    bool AllXmlChars() const {
        // Cut at the cursor, so the content after the root's start tag has no effect on the
        // result.
        std::string_view read = s_.substr(0, p_);
        for (std::size_t at = 0; at < read.size();) {
            unsigned char b = static_cast<unsigned char>(read[at]);
            if (b < 0x80) {
                // One-byte characters skip decoding; among them only control characters below 0x20
                // need a test, and white space is allowed.
                if (b < 0x20 && !IsXmlSpace(static_cast<char>(b))) return false;
                ++at;
                continue;
            }
            if (!IsXmlChar(text::NextCodePoint(read, at))) return false;
        }
        return true;
    }
};

}  // namespace

// The result is a view into the document, so the document's text must outlive it. For "<p:a
// xmlns:p='u'/>" it is "a".
std::optional<std::string_view> XmlRootLocalName(std::string_view document) {
    return RootScanner(document).Run();
}

}  // namespace duvran::contracts
