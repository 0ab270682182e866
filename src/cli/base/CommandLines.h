// A command line suggested to the user as the one typed with more options. The options go where the
// parser reads them as options: before the lone "--" of the line, after which every word is an
// argument (so an option appended there would be one more name), or at the end of a line without
// one. Every suggestion that adds to the line typed is built here: the confirmation's "-y", the
// next page's position and the flag that names a production environment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace duvran::cli {

struct CommandLines {
    // The line with the words, as they are, put at `optionsEnd` (the offset of the line's " --",
    // or npos for its end) with one blank before them.
    static std::string WithOptions(std::string_view line, std::size_t optionsEnd, std::string_view words);
};

}  // namespace duvran::cli
