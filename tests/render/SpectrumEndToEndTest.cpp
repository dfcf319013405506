// --spectrum-png through the built executable: the curves in the picture, and the refusals it
// shares with the other outputs.

#include "Refusals.h"
#include "SpectrumPlot.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvo::render
{
namespace
{
    /** A saturation band boosting 1 kHz by 12 dB, fully wet: the fundamental goes over full scale
        and Grit adds harmonics. */
    const juce::StringArray saturatedSine { "gen:sine:1000", "out.wav",       "--seconds",      "1",
                                            "--set",         "kb1_on=1",      "--set",          "kb1_gain=12",
                                            "--set",         "kb1_freq=1000", "--set",          "kb1_color=Grit",
                                            "--set",         "satMix=100",    "--spectrum-png", "s.png" };

    // Each RGB channel must lie within 40 of the target, e.g. (200, 30, 30) matches (220, 10, 10);
    // alpha is not compared.
    bool hasColour (juce::Colour pixel, juce::Colour colour)
    {
        constexpr int closeEnough = 40;
        return std::abs (pixel.getRed() - colour.getRed()) < closeEnough &&
               std::abs (pixel.getGreen() - colour.getGreen()) < closeEnough &&
               std::abs (pixel.getBlue() - colour.getBlue()) < closeEnough;
    }

    /** The level of the highest pixel of a curve's colour within a few columns of a frequency
        (the input line may hide under the output's in one column, never in all of them);
        the bottom of the axis when there is none. */
    double curveTopDb (const juce::Image& image, const SpectrumPlotGeometry& geometry, double frequencyHz,
                       juce::Colour colour)
    {
        // Four columns on each side, nine in all.
        constexpr int columns = 4;
        const auto centre = juce::roundToInt (geometry.xForFrequency (frequencyHz));
        // Starting at the bottom edge, so a colour that is found nowhere reads as the bottom of
        // the axis.
        auto top = (double) geometry.area.getBottom();

        // Each column is scanned downward and stops at its first match; the smallest y over all
        // columns is the curve's highest point.
        for (int x = centre - columns; x <= centre + columns; ++x)
            for (int y = (int) geometry.area.getY(); y < (int) geometry.area.getBottom(); ++y)
                if (hasColour (image.getPixelAt (x, y), colour))
                {
                    top = juce::jmin (top, (double) y);
                    break;
                }

        return geometry.dbForY (top);
    }

    // Each test gets a fresh temporary directory as the tool's working directory, so relative
    // names such as s.png land there.
    class SpectrumFile : public testing::Test
    {
    protected:
        test::ToolResult run (const juce::StringArray& arguments) { return test::runTool (arguments, dir.getFile()); }

        test::TempDirectory dir;
    };

    TEST_F (SpectrumFile, ShowsTheBoostAndTheHarmonicsOfTheSaturationAboveTheInput)
    {
        (dir / "s.png").replaceWithText ("old");
        auto arguments = saturatedSine;
        arguments.add ("--force");
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.out.contains ("wrote       s.png")) << result.out;
        EXPECT_TRUE (result.out.contains ("8192-point Hann frames")) << result.out;
        EXPECT_TRUE (result.out.contains ("fftw-3")) << result.out;

        const auto image = juce::ImageFileFormat::loadFrom (dir / "s.png");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), plot::width);
        EXPECT_EQ (image.getHeight(), plot::height);

        // The fundamental goes over full scale, so the axis tops out at +10 dBFS; the 0 dBFS line
        // proves it.
        SpectrumPlotGeometry geometry;
        // The geometry the picture is expected to use: the plot area, 24000 Hz at the right edge
        // and +10 dB at the top, since the fundamental exceeds full scale.
        geometry.area = plot::plotArea();
        geometry.highHz = 24000.0;
        geometry.topDb = 10.0;
        // Checked at a low-frequency column, where the 0 dBFS line is expected to be visible.
        const auto zeroX = juce::roundToInt (geometry.xForFrequency (35.0));
        EXPECT_TRUE (hasColour (image.getPixelAt (zeroX, juce::roundToInt (geometry.yForDb (0.0))), plot::zeroLine));

        const auto inputAt = [&] (double hz) { return curveTopDb (image, geometry, hz, spectrumColours::input); };
        const auto outputAt = [&] (double hz) { return curveTopDb (image, geometry, hz, spectrumColours::output); };

        // gen:sine peaks at -6 dBFS; the band lifts it.
        EXPECT_NEAR (inputAt (1000.0), -6.0, 1.5);
        // At 1 kHz the output must lie more than 6 dB above the input.
        EXPECT_GT (outputAt (1000.0), inputAt (1000.0) + 6.0);

        for (const auto harmonic : { 2000.0, 3000.0 })
        {
            SCOPED_TRACE (harmonic);
            // The clean input has nothing at the harmonics; the output must rise above -90 dB
            // there and at least 40 dB over the input.
            EXPECT_LT (inputAt (harmonic), -130.0);
            EXPECT_GT (outputAt (harmonic), -90.0);
            EXPECT_GT (outputAt (harmonic), inputAt (harmonic) + 40.0);
        }
    }

    TEST_F (SpectrumFile, RefusalsWriteNothingAndKeepExistingFiles)
    {
        // Setup steps run in each case's directory before the tool starts.
        const auto none = [] (const test::TempDirectory&) {};
        const auto existing = [] (const test::TempDirectory& d) { (d / "s.png").replaceWithText ("keep me"); };
        // A real 64-frame silent WAV and a link named in.png pointing to it, so a picture name
        // that passes the .png check still resolves to the input.
        const auto linkToInput = [] (const test::TempDirectory& d)
        {
            juce::AudioBuffer<float> silence (1, 64);
            silence.clear();
            test::writeWavFile (d / "in.wav", silence, 48000.0, 24);
            (d / "in.wav").createSymbolicLink (d / "in.png", false);
        };
        // A 0.1-second noise render to out.wav with the given extra arguments appended.
        const auto render = [] (juce::StringArray extra)
        {
            juce::StringArray arguments { "gen:noise", "out.wav", "--seconds", "0.1" };
            arguments.addArray (extra);
            return arguments;
        };

        // Each case gives a name, a setup, the arguments, the expected exit code and part of the
        // message; the cases here expect 2 for misuse of options and 7 for refused outputs.
        const std::vector<test::FailureCase> cases = {
            { "existing picture", existing, render ({ "--spectrum-png", "s.png" }), 7, "already exists; add --force" },
            { "not a png name", none, render ({ "--spectrum-png", "out.wav" }), 2, "must end in .png" },
            { "same as the response picture", none, render ({ "--response-png", "s.png", "--spectrum-png", "s.png" }),
              7, "another output of this run" },
            { "same as --save-state file", none, render ({ "--save-state", "s.png", "--spectrum-png", "s.png" }), 7,
              "another output of this run" },
            { "INPUT through a link",
              linkToInput,
              { "in.wav", "out.wav", "--spectrum-png", "in.png", "--force" },
              7,
              "same file as the input" },
            { "missing directory", none, render ({ "--spectrum-png", "no/s.png" }), 7, "does not exist" },
            { "without a render", none, { "--spectrum-png", "s.png" }, 2, "give INPUT and OUTPUT" },
            { "with --demo", none, { "--demo", "d", "--spectrum-png", "s.png" }, 2, "cannot be used with --demo" },
        };

        test::expectRefusals (cases, { "s.png" });
    }
} // namespace
} // namespace corvo::render
