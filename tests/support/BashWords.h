// The words bash makes of a suggested command line: how a pasted line is split and expanded.
#pragma once

#include <string>
#include <vector>

namespace duvran::testing {

// The words bash makes of the line after its leading "duvran ", one each; the line itself is never
// run, only printf over its words, so a word that escapes its quoting shows as other words.
std::vector<std::string> BashWords(const std::string& line);

}  // namespace duvran::testing
