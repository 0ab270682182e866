// Where the tests find the source tree and the built program. The paths are compiled into one
// generated file of the build, not into every test file, so that two checkouts of the same sources
// compile every other file alike and share what the compiler cache holds.
#pragma once

namespace duvran::testing {

// The top of the source tree.
const char* SourceDirectory();
// The built `duvran` program.
const char* ProgramPath();

}  // namespace duvran::testing
