/*
 * Makes the one positional argument, read as a path and required exactly once.
 */
#include "cli/options/RunArguments.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

RunArguments::RunArguments()
    : Directory(Verb::Required("directory", "The integration directory.", Verb::Place::Path)) {}

}  // namespace duvran::cli
