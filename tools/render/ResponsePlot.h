#pragma once

#include "PlotStyle.h"
#include "ResponseCurve.h"

namespace corvo::render
{

/** Size of the response picture, in pixels. */
constexpr int responsePlotWidth = plot::width;
constexpr int responsePlotHeight = plot::height;

/** Where things go in the response picture: the plot area inside the margins, the log frequency
    axis from 20 Hz to 20 kHz across it and the symmetric dB axis down it. */
struct ResponsePlotGeometry
{
    juce::Rectangle<float> area;
    double dbRange = 6.0; ///< the axis runs from +dbRange at the top to -dbRange at the bottom
    double dbStep = 3.0; ///< spacing of the dB grid lines

    /** The horizontal pixel position of a frequency. */
    float xForFrequency (double frequencyHz) const;

    /** The vertical pixel position of a level, held inside the plot area. */
    float yForDb (double db) const;
};

/** The layout for a curve: the dB axis is the smallest symmetric range, in whole grid steps, that
    holds every finite level of both curves with 1 dB to spare, and at least +/-6 dB. The step is 3 dB up to +/-12 dB,
    6 dB up to +/-24 dB and 12 dB beyond; deep cuts below the largest range are clipped. */
ResponsePlotGeometry responsePlotGeometry (const ResponseCurve& curve);

/** True when the Side curve differs anywhere from the Mid curve by more than 0.01 dB, so the
    picture needs both. */
bool sideDiffersFromMid (const ResponseCurve& curve);

/** Draws the response: title line (`title`, with the phase mode and sample rate), frequency grid
    with labelled 1-2-5 ticks, dB grid, the Mid curve and, when it differs, the Side curve dashed
    in another colour, and a legend. */
juce::Image drawResponsePlot (const ResponseCurve& curve, const juce::String& title);

/** Colours of the two curves, so a reader of the picture (or a test) can tell them apart. */
namespace responseColours
{
    const juce::Colour mid { 0xff1f5fbf };
    const juce::Colour side { 0xffe07020 };
} // namespace responseColours

} // namespace corvo::render
