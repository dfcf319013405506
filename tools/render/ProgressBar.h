#pragma once

#include <functional>
#include <ostream>

namespace corvo::render
{

/** Progress of a render on stderr, kept out of the way of stdout (which may carry JSON).

    On a terminal it is one line redrawn in place ("[#####.....]  50%"), shown once the render
    has taken half a second and wiped when it ends. Into a pipe or a log it prints a plain line
    per tenth of the work, and only for renders that have already run for two seconds, so short
    renders in scripts and tests stay silent. */
class ProgressBar
{
public:
    /** Seconds since some fixed point; replaceable so tests need not wait. */
    using Clock = std::function<double()>;

    static constexpr double interactiveDelaySeconds = 0.5;
    static constexpr double loggedDelaySeconds = 2.0;
    static constexpr double redrawIntervalSeconds = 0.1;
    static constexpr int loggedSteps = 10;
    static constexpr int barWidth = 40;

    ProgressBar (std::ostream& stream, bool interactive, Clock clock = {});

    /** Reports the fraction done, 0 to 1. Cheap enough to call after every block. */
    void update (double fraction);

    /** Ends the display: wipes the terminal line, or logs 100% when progress was logged. */
    void finish();

    /** True when `stream` is the process's stderr and stderr is a terminal. */
    static bool isStderrTerminal();

private:
    void draw (double fraction);

    std::ostream& out;
    bool interactive;
    Clock clock;
    double startTime = 0.0;
    double lastDrawTime = -1.0;
    int lastLoggedStep = 0;
    bool shown = false;
};

} // namespace corvo::render
