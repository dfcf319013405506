/*
 * Exercises ProgressBar through an injected clock lambda, so each test sets the time by assigning
 * to a captured variable instead of waiting. With the second argument false the bar logs plain
 * "progress: N%" lines, but only once two seconds have passed and only for each new tenth reached.
 * With it true the bar redraws one carriage-return line, no more often than its redraw interval,
 * and wipes it on finish.
 */
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvo::render
{
namespace
{
    TEST (ProgressBar, LogsTenthsOnlyForRendersThatRunLongerThanTwoSeconds)
    {
        std::ostringstream out;
        double now = 0.0;
        ProgressBar bar (out, false, [&] { return now; });

        now = 1.9;
        bar.update (0.5);
        EXPECT_EQ (out.str(), ""); // short renders in scripts stay silent

        now = 2.1;
        // At 2.1 s, 0.55 logs its tenth as 50%, 0.58 stays in that tenth and logs nothing, 0.71
        // jumps to 70% (60% is never written), and 1.0 gives 100%.
        bar.update (0.55);
        bar.update (0.58);
        bar.update (0.71);
        bar.update (1.0);
        bar.finish();
        EXPECT_EQ (out.str(), "progress: 50%\nprogress: 70%\nprogress: 100%\n");

        std::ostringstream quiet;
        // A clock stuck at zero never reaches two seconds, so even a render that completes logs
        // nothing.
        ProgressBar quick (quiet, false, [] { return 0.0; });
        quick.update (1.0);
        quick.finish();
        EXPECT_EQ (quiet.str(), "");
    }

    TEST (ProgressBar, RedrawsOneTerminalLineAndWipesIt)
    {
        std::ostringstream out;
        double now = 0.0;
        ProgressBar bar (out, true, [&] { return now; });

        now = 0.4;
        // At 0.4 s nothing is drawn yet; by 0.6 s the first frame appears.
        bar.update (0.1);
        EXPECT_EQ (out.str(), "");

        now = 0.6;
        bar.update (0.5);
        // The bar is 40 cells wide, so 0.5 fills 20 with '#' and leaves 20 as '.'.
        EXPECT_EQ (out.str(), "\r[" + std::string (20, '#') + std::string (20, '.') + "] 50%");

        now = 0.65; // within the redraw interval: nothing new
        bar.update (0.6);
        EXPECT_EQ (out.str().find ("60%"), std::string::npos);

        bar.finish();
        EXPECT_EQ (out.str().back(), '\r');
        EXPECT_EQ (out.str().find ('\n'), std::string::npos); // the line is wiped, stdout layout untouched
    }
} // namespace
} // namespace corvo::render
