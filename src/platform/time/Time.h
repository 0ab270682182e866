// Durations, moments and the clock together. Include what a file uses instead: Moment.h for the
// types (records, times in text), Clock.h for "now"; a header included widely then leaves the rest
// of the program alone when the other changes.
#pragma once

#include "platform/time/Clock.h"
#include "platform/time/Moment.h"
