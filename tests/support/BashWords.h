// The words bash makes of a suggested command line: how a pasted line is split and expanded.
#pragma once

#include <string>
#include <vector>

namespace duvran::testing {

// The words bash makes of the line after its leading "duvran ", one each; the line itself is never
// run, only printf over its words, so a word that escapes its quoting shows as other words.
std::vector<std::string> BashWords(const std::string& line);

// The same for each of many lines, read by as few runs of bash as their length allows: a sweep
// that checks a line per case pays for bash once, not once a case.
std::vector<std::vector<std::string>> BashWordsOfEach(const std::vector<std::string>& lines);

}  // namespace duvran::testing
