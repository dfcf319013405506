#pragma once

// Timestamps of the editor's opening, for measuring where its time goes. With SORREL_EDITOR_TIMING
// set in the host's environment, the plug-in and the view helper (which inherits the environment)
// each write one line per phase to their standard error:
//
//     sorrel-timing <phase> <milliseconds>
//
// The milliseconds are of the monotonic clock (CLOCK_MONOTONIC, the clock the framework's
// Time::getMillisecondCounterHiRes reads on Linux), so lines from both processes and a host's own
// clock readings share one time line. Plain C++ with no framework: the helper includes it too.

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace corvo::web::openingtiming
{

/** The environment variable that switches the timestamps on (any value). */
inline constexpr const char* environmentVariable = "SORREL_EDITOR_TIMING";

/** The prefix of every timestamp line. */
inline constexpr const char* linePrefix = "sorrel-timing ";

/** True when the timestamps are wanted. Read at each call (a test may set it between openings). */
inline bool enabled()
{
    return std::getenv (environmentVariable) != nullptr;
}

/** Milliseconds of the monotonic clock. */
inline double nowMs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1.0e-6;
}

/** Writes the line of a phase reached at `ms` (a single write, so lines of concurrent processes on
    one file stay whole). */
inline void markAt (const char* phase, double ms)
{
    if (! enabled())
        return;
    std::fprintf (stderr, "%s%s %.1f\n", linePrefix, phase, ms);
    std::fflush (stderr);
}

/** Writes the line of a phase reached now. */
inline void mark (const char* phase)
{
    if (enabled())
        markAt (phase, nowMs());
}

} // namespace corvo::web::openingtiming
