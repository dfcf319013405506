// --response-csv and --response-png run through the built executable: the files, the picture's
// pixels, and the safe-output rules they share with OUTPUT.

#include "Refusals.h"
#include "ResponsePlot.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvo::render
{
namespace
{
    // A +12 dB bell at 1 kHz, given as --set pairs.
    const juce::StringArray boostAt1k { "--set", "b1_on=on",     "--set", "b1_type=Bell",
                                        "--set", "b1_freq=1000", "--set", "b1_gain=12" };

    juce::StringArray withBoost (juce::StringArray arguments)
    {
        arguments.addArray (boostAt1k);
        return arguments;
    }

    /** Mean row of the pixels in column x that have (nearly) the colour of a curve; -1 when none. */
    double curveRowAt (const juce::Image& image, int x, juce::Colour colour)
    {
        // Each colour channel may differ by less than 40 out of 255, so pixels blended at the
        // edges of the curve still count.
        constexpr int closeEnough = 40;
        double sum = 0.0;
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (std::abs (pixel.getRed() - colour.getRed()) < closeEnough &&
                std::abs (pixel.getGreen() - colour.getGreen()) < closeEnough &&
                std::abs (pixel.getBlue() - colour.getBlue()) < closeEnough)
            {
                sum += y;
                ++count;
            }
        }

        // The mean row gives the centre of the line's thickness in that column.
        return count > 0 ? sum / count : -1.0;
    }

    /** The geometry the tool uses for a curve that peaks at `peakDb`. */
    ResponsePlotGeometry geometryForPeak (double peakDb)
    {
        // A curve with one point at peakDb yields the plot geometry the tool would use for any
        // curve with that peak; for +12 dB the range is 18 dB.
        ResponseCurve curve;
        curve.points.push_back ({ 1000.0, peakDb, peakDb });
        return responsePlotGeometry (curve);
    }

    class ResponseFiles : public testing::Test
    {
    protected:
        // Runs the tool with the fixture's directory as its working directory, so relative output
        // names land in it.
        test::ToolResult run (const juce::StringArray& arguments) { return test::runTool (arguments, dir.getFile()); }

        test::TempDirectory dir;
    };

    TEST_F (ResponseFiles, CurveSitsWhereItsLevelSaysAtKnownFrequencies)
    {
        const auto result = run (withBoost ({ "--response-png", "r.png" }));
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto image = juce::PNGImageFormat::loadFrom (dir / "r.png");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), responsePlotWidth);
        EXPECT_EQ (image.getHeight(), responsePlotHeight);

        // +12 dB at 1 kHz; the bell has died away to about 0 dB at 30 Hz.
        const auto geometry = geometryForPeak (12.0);
        EXPECT_EQ (geometry.dbRange, 18.0);

        struct PixelCase
        {
            double frequencyHz;
            double db;
        };

        for (const auto& c : { PixelCase { 1000.0, 12.0 }, PixelCase { 30.0, 0.0 } })
        {
            // The expected row comes from the same geometry the tool uses, and the curve must lie
            // within 2 pixels of it.
            const auto x = juce::roundToInt (geometry.xForFrequency (c.frequencyHz));
            EXPECT_NEAR (curveRowAt (image, x, responseColours::mid), geometry.yForDb (c.db), 2.0) << c.frequencyHz;
        }

        // Mid and Side are the same, so the Side curve is not drawn.
        const auto x1k = juce::roundToInt (geometry.xForFrequency (1000.0));
        EXPECT_LT (curveRowAt (image, x1k, responseColours::side), 0.0);
    }

    TEST_F (ResponseFiles, SideCurveIsDrawnWhereItDiffers)
    {
        // Routing the bell to Side puts the Side curve at +12 dB while Mid stays at 0 dB; the Side
        // line is allowed 3 pixels.
        const auto result = run (withBoost ({ "--response-png", "r.png", "--set", "b1_chan=Side" }));
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto image = juce::PNGImageFormat::loadFrom (dir / "r.png");
        const auto geometry = geometryForPeak (12.0);
        const auto x = juce::roundToInt (geometry.xForFrequency (1000.0));

        EXPECT_NEAR (curveRowAt (image, x, responseColours::side), geometry.yForDb (12.0), 3.0);
        EXPECT_NEAR (curveRowAt (image, x, responseColours::mid), geometry.yForDb (0.0), 2.0);
    }

    TEST_F (ResponseFiles, RenderWritesTheResponseOfTheFiltersItRanAndListsIt)
    {
        const auto result = run (withBoost (
            { "gen:noise", "out.wav", "--seconds", "0.2", "--response-csv", "r.csv", "--response-png", "r.png" }));
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // The response written after a render shows the bell the render used, +12 dB at 1 kHz on
        // both curves.
        EXPECT_TRUE ((dir / "r.csv").loadFileAsString().contains ("\n1000.000,12.0000,12.0000\n"));
        EXPECT_TRUE (juce::PNGImageFormat::loadFrom (dir / "r.png").isValid());
        EXPECT_TRUE (result.out.contains ("wrote       r.csv")) << result.out;
        EXPECT_TRUE (result.out.contains ("wrote       r.png")) << result.out;
        // Exactly these three files remain, so no temporary file is left behind.
        EXPECT_EQ (dir.listEntries(), juce::StringArray ({ "out.wav", "r.csv", "r.png" }));
    }

    TEST_F (ResponseFiles, FailuresWriteNothingAndKeepExistingFiles)
    {
        const auto none = [] (const test::TempDirectory&) {};
        const auto existing = [] (const test::TempDirectory& d)
        {
            (d / "r.csv").replaceWithText ("keep me");
            (d / "r.png").replaceWithText ("keep me");
        };
        const auto input = [] (const test::TempDirectory& d)
        {
            juce::AudioBuffer<float> silence (1, 64);
            silence.clear();
            test::writeWavFile (d / "in.wav", silence, 48000.0, 24);
        };

        // Clashes with existing files, missing directories and other outputs end with 7, while bad
        // names and misused options end with 2. The same-file-as-input case is refused even with
        // --force.
        const std::vector<test::FailureCase> cases = {
            { "existing csv", existing, { "--response-csv", "r.csv" }, 7, "already exists; add --force" },
            { "existing png", existing, { "--response-png", "r.png" }, 7, "already exists; add --force" },
            { "existing csv after a render",
              existing,
              { "gen:noise", "out.wav", "--seconds", "0.1", "--response-csv", "r.csv" },
              7,
              "already exists; add --force" },
            { "missing directory", none, { "--response-csv", "no/r.csv" }, 7, "does not exist" },
            { "a directory", none, { "--response-png", "." }, 2, "must end in .png" },
            { "not a png name", none, { "--response-png", "r.jpg" }, 2, "must end in .png" },
            { "same as OUTPUT",
              none,
              { "gen:noise", "out.wav", "--response-csv", "out.wav" },
              7,
              "another output of this run" },
            { "csv and png the same file",
              none,
              { "--response-csv", "r.png", "--response-png", "r.png" },
              7,
              "another output of this run" },
            { "same as INPUT",
              input,
              { "in.wav", "out.wav", "--response-csv", "in.wav", "--force" },
              7,
              "same file as the input" },
            { "length without a render",
              none,
              { "--response-csv", "r.csv", "--seconds", "2" },
              2,
              "cannot be used with --response-csv or --response-png without INPUT and OUTPUT" },
        };

        // r.csv and r.png are checked only in the cases whose setUp wrote "keep me" into them.
        test::expectRefusals (cases, { "r.csv", "r.png" });
    }

    TEST_F (ResponseFiles, ForceReplacesAnExistingResponse)
    {
        (dir / "r.csv").replaceWithText ("old");
        // With --force the old "old" file is replaced by a full CSV that starts with its header.
        const auto result = run (withBoost ({ "--response-csv", "r.csv", "--force" }));
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE ((dir / "r.csv").loadFileAsString().startsWith ("frequency_hz,mid_db,side_db\n"));
    }
} // namespace
} // namespace corvo::render
