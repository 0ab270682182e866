// Which files go to the hub with LF line ends, and the LF copy of their bytes, so that the same
// sources give the same digests whichever line ends a checkout gave them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct LineEndings {
    static constexpr std::array<std::string_view, 11> Endings = {
        ".yaml", ".yml", ".xml", ".xsl", ".xslt", ".xsd", ".wsdl", ".java", ".properties", ".json", ".js"};

    // Whether the path ends with one of the endings, letter case ignored.
    static bool IsLineFeedFormat(std::string_view path);
    // The bytes with every CR that a LF follows taken out; none when nothing changes or the bytes
    // hold a NUL, which no text holds.
    static std::optional<std::string> WithLineFeeds(std::string_view bytes);
};

}  // namespace duvran::cli
