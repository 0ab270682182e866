// The text of "schemas.json" as the build put it into the program. The source file beside this
// one is the data; the build turns it into a generated source, so the text is never read from disk.
#pragma once

#include <optional>
#include <string_view>

namespace duvran::cli {

struct SchemasResource {
    // None when the program was built without the resource.
    static std::optional<std::string_view> Text();
};

}  // namespace duvran::cli
