# Run at build time (cmake -P): writes the C++ source that holds the text of the built-in document
# schemas. INPUT is schemas.json, OUTPUT the generated source. The text goes into one raw string
# literal, so the file must not hold the literal's closing sequence.
file(READ "${INPUT}" text)
string(FIND "${text}" ")schemas\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the sequence that would end the raw string literal")
endif()
file(WRITE "${OUTPUT}" "// Generated from schemas.json at build time; edit that file instead.
#include \"cli/documents/SchemasResource.h\"

namespace duvran::cli {

namespace {
constexpr std::string_view kText = R\"schemas(${text})schemas\";
}  // namespace

std::optional<std::string_view> SchemasResource::Text() {
    return kText;
}

}  // namespace duvran::cli
")
