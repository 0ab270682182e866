// The processes a process started, and the subreaper mark that keeps its orphans with this
// program: what stopping a child that shares this program's process group needs on Linux.
#pragma once

#include <sys/types.h>

#include <vector>

namespace duvran::process {

// Every living process below `root` (children, their children, ...), read from /proc; empty when
// /proc can't be read.
std::vector<pid_t> DescendantsOf(pid_t root);

// Kills every process below this program and reaps them, in rounds until none is left (one may
// start another while a round runs; a few rounds at most). For a program about to end that is the
// subreaper of what its children started, so that none of it outlives the program.
void KillOwnDescendants();

// Marks this program as the subreaper of its descendants (or clears the mark), so that a child's
// orphans stay below this program and can still be found and stopped. False when refused.
bool MarkSubreaper(bool on);

}  // namespace duvran::process
