// Route sources as Camel reads them: comments blanked and, in Java, only string literals kept.
// Every scanner returns a text of the input's byte length with each '\n' where it was, so a position
// or line found in the output is the same position or line in the input. Nothing here fails on
// malformed input: an unterminated comment, literal or quote simply runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct CamelSourceText {
    // The scanner chosen by the path's ending (ignoring case); other files come back unchanged.
    static std::string CamelText(std::string_view path, std::string_view text);

    // Only the contents of string literals and text blocks survive. `numbers` must have one entry
    // per byte of `text`: each byte of a literal gets the literal's number (from 1, in text order),
    // every other byte 0. Character literals are numbered but blanked.
    static std::string JavaStrings(std::string_view text, std::span<std::int32_t> numbers);
    static std::string JavaWithoutComments(std::string_view text);
    static std::string PropertiesWithoutComments(std::string_view text);
    static std::string XmlWithoutComments(std::string_view text);
    static std::string CamelYamlText(std::string_view text);

    static bool HasExtension(std::string_view path, std::string_view extension);
    static bool IsYaml(std::string_view path);
    static bool IsJava(std::string_view path) { return HasExtension(path, ".java"); }
    static bool IsXml(std::string_view path) { return HasExtension(path, ".xml"); }

    // Helpers the placeholder grammar reads sources with. Positions are byte offsets.
    // The nearest character before `position` that is not white space, or none.
    static std::optional<char32_t> PreviousVisible(std::string_view text, std::size_t position);
    static std::size_t SkipBlanks(std::string_view text, std::size_t position);      // spaces, tabs
    static std::size_t SkipWhitespace(std::string_view text, std::size_t position);  // any white space
    // ASCII letter, digit, '-', '.' or '_'.
    static bool IsIdentifierChar(char c);
};

}  // namespace duvran::contracts
