/*
 * Reports render progress either as a bar redrawn in place on a terminal or as "progress: N%"
 * lines for logs. update applies a start delay and throttling. finish erases the bar or logs 100%,
 * and only does so if something was shown. The clock can be injected so the timing can be driven
 * without waiting.
 */
#include "ProgressBar.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <unistd.h>

namespace corvo::render
{

ProgressBar::ProgressBar (std::ostream& stream, bool isInteractive, Clock clockToUse)
    : out (stream), interactive (isInteractive), clock (std::move (clockToUse))
{
    // Without an injected clock, time is in seconds from JUCE's high-resolution millisecond
    // counter.
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };

    startTime = clock();
}

bool ProgressBar::isStderrTerminal()
{
    return ::isatty (STDERR_FILENO) != 0;
}

void ProgressBar::update (double fraction)
{
    const auto now = clock();
    const auto elapsed = now - startTime;
    fraction = juce::jlimit (0.0, 1.0, fraction);

    if (interactive)
    {
        if (elapsed >= interactiveDelaySeconds && now - lastDrawTime >= redrawIntervalSeconds)
        {
            draw (fraction);
            lastDrawTime = now;
        }

        return;
    }

    // Only a step above the last one logged and below loggedSteps is printed, so 100% is left to
    // finish.
    const auto step = (int) std::floor (fraction * loggedSteps);

    if (elapsed >= loggedDelaySeconds && step > lastLoggedStep && step < loggedSteps)
    {
        // 100 / loggedSteps is integer division, so the percentages are multiples of it.
        out << "progress: " << step * (100 / loggedSteps) << "%" << std::endl;
        lastLoggedStep = step;
        shown = true;
    }
}

void ProgressBar::draw (double fraction)
{
    const auto filled = (int) std::lround (fraction * barWidth);
    out << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.') << "] "
        << std::lround (fraction * 100.0) << "%" << std::flush;
    shown = true;
}

void ProgressBar::finish()
{
    if (! shown)
        return;

    // barWidth + 8 spaces cover the brackets, the space and "100%", so no part of the bar is left
    // behind.
    if (interactive)
        out << "\r" << std::string ((size_t) barWidth + 8, ' ') << "\r" << std::flush;
    else
        out << "progress: 100%" << std::endl;

    // Clearing the flag makes a second finish print nothing.
    shown = false;
}

} // namespace corvo::render
