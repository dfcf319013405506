/*
 * Guards the published fidelity page by comparing measureFidelity's worst-case deviation per band
 * type, slope and rate with the figures parsed back from the page's markdown. A second test checks
 * that rendering and then parsing a row gives the values back rounded to three decimals. Setting
 * SORREL_UPDATE_GOLDEN to 1 turns the first test into a writer that overwrites the page and then
 * skips.
 */
#include "FidelityTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace corvo::design::fidelity
{
namespace
{
    /** Published figures carry three decimals; anything beyond rounding is a real change. */
    constexpr double publishedResolutionDb = 0.002;

    bool regenerateRequested()
    {
        const char* flag = std::getenv ("SORREL_UPDATE_GOLDEN");
        // Only the exact text 1 requests a rewrite; an unset variable, an empty value or any other
        // text leaves the comparison in force.
        return flag != nullptr && std::string (flag) == "1";
    }

    // The golden values are the published page itself, so the page can never drift from the code. To
    // accept a deliberate change, run this test with SORREL_UPDATE_GOLDEN=1 (or build the target
    // sorrel_design_fidelity_doc) and commit the page.
    TEST (FidelityGolden, PublishedTableMatchesTheDesigns)
    {
        const auto rows = measureFidelity();
        // The page path comes from the SORREL_FIDELITY_PAGE macro supplied at compile time.
        const std::string path = SORREL_FIDELITY_PAGE;

        if (regenerateRequested())
        {
            // The page is written from the freshly measured rows and the test then skips, so a run
            // never compares against the file it just wrote; trunc drops any longer old content.
            std::ofstream (path, std::ios::binary | std::ios::trunc) << renderFidelityMarkdown (rows);
            GTEST_SKIP() << "rewrote " << path;
        }

        std::ifstream file (path, std::ios::binary);
        ASSERT_TRUE (file.good()) << "missing " << path;
        std::stringstream text;
        text << file.rdbuf();
        const auto published = parseFidelityMarkdown (text.str());

        // Rows are matched by position, so the page must list the same rows in the same order; the
        // label checks below catch a reordering.
        ASSERT_EQ (published.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];
            const auto label = typeLabel (row.type) + " " + slopeLabel (row.slope);
            ASSERT_EQ (published[i].type, typeLabel (row.type)) << i;
            ASSERT_EQ (published[i].slope, slopeLabel (row.slope)) << i;

            for (size_t r = 0; r < fidelityRates.size(); ++r)
            {
                const double now = row.worst[r].deviationDb;
                const double then = published[i].deviationDb[r];
                // The tolerance is two-sided: against a published 1.234, a new 1.2365 fails as
                // worse and 1.2315 fails as improved, since each differs by more than 0.002.
                EXPECT_LE (now, then + publishedResolutionDb)
                    << label << " at " << fidelityRates[r] << " Hz got worse: " << then << " -> " << now << " dB";
                EXPECT_GE (now, then - publishedResolutionDb)
                    << label << " at " << fidelityRates[r] << " Hz improved (" << then << " -> " << now
                    << " dB); regenerate the page with SORREL_UPDATE_GOLDEN=1";
            }
        }
    }

    TEST (FidelityGolden, PageRoundTripsThroughItsParser)
    {
        FidelityRow row;
        row.type = 3;
        row.slope = 8;
        row.worst[0].deviationDb = 1.23449;
        row.worst[1].deviationDb = 0.5;
        row.worst[2].deviationDb = 0.0004;

        // At three decimals 1.23449 renders as 1.234 and 0.0004 as 0.000, which gives the parsed
        // 1.234, 0.5 and 0.0; type 3 and slope 8 must render as the labels checked below.
        const auto parsed = parseFidelityMarkdown (renderFidelityMarkdown ({ row }));
        ASSERT_EQ (parsed.size(), 1u);
        EXPECT_EQ (parsed[0].type, "Low Cut");
        EXPECT_EQ (parsed[0].slope, "96 dB/oct");
        EXPECT_DOUBLE_EQ (parsed[0].deviationDb[0], 1.234);
        EXPECT_DOUBLE_EQ (parsed[0].deviationDb[1], 0.5);
        EXPECT_DOUBLE_EQ (parsed[0].deviationDb[2], 0.0);
    }
} // namespace
} // namespace corvo::design::fidelity
