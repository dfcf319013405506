#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace corvo::render::plot
{

/** Size of every picture the tool draws, in pixels. */
constexpr int width = 1200;
constexpr int height = 720;

/** Margins around the plot area: room for the title and legend above, the level labels on the
    left and the frequency labels below. */
constexpr float marginLeft = 64.0f;
constexpr float marginRight = 28.0f;
constexpr float marginTop = 64.0f;
constexpr float marginBottom = 48.0f;

constexpr float titleHeight = 20.0f;
constexpr float labelHeight = 14.0f;
constexpr float curveThickness = 2.5f;
constexpr float legendEntryWidth = 150.0f;

const juce::Colour background { 0xffffffff };
const juce::Colour minorGrid { 0xffececec };
const juce::Colour majorGrid { 0xffcfcfcf };
const juce::Colour zeroLine { 0xff808080 };
const juce::Colour frame { 0xff606060 };
const juce::Colour text { 0xff202020 };

/** The plot area inside the margins of a width x height picture. */
juce::Rectangle<float> plotArea();

juce::Font font (float size, bool bold = false);

/** "48 kHz", "44.1 kHz". */
juce::String rateText (double sampleRate);

/** The title line above the plot area. */
void drawTitle (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& title);

/** Vertical grid lines at every 1..9 x 10^n Hz between lowHz and highHz, with the 1-2-5 ones
    stronger and labelled ("20", "500", "2k") below the plot area, and the unit "Hz". */
void drawFrequencyGrid (juce::Graphics& g, const juce::Rectangle<float>& area, double lowHz, double highHz,
                        const std::function<float (double)>& xForFrequency);

/** One legend entry in `box`: a short line in `colour` (dashed with `dashLengths`, two values, when
    given) and its label. */
void drawLegendEntry (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, const juce::String& label,
                      const float* dashLengths = nullptr);

/** The image as PNG file content. Throws RenderError with ExitCode::internalError when encoding
    fails. */
juce::MemoryBlock encodePng (const juce::Image& image);

} // namespace corvo::render::plot
