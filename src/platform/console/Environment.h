// The environment variables of the process, read once into a snapshot that the whole run reads
// instead of the live environment.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace duvran::console {

// Names compared ordinally (letter case matters); a variable without a value holds the empty text.
using Variables = std::map<std::string, std::string, std::less<>>;

// Every variable of the process now; a later duplicate name replaces an earlier one.
Variables ReadEnvironment();

// This computer's name as the system knows it; empty when it won't say.
std::string MachineName();

}  // namespace duvran::console
