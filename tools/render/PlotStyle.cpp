/*
 * Provides shared drawing helpers for the tool's fixed-size pictures. plotArea derives the inner
 * rectangle from the header's margins, and the draw functions use the header's palette and font
 * sizes. drawFrequencyGrid gets the frequency-to-x mapping from the caller, so the grid fits any
 * horizontal scale. encodePng turns a finished image into PNG bytes.
 */
#include "PlotStyle.h"

#include "RenderError.h"

#include <cmath>

namespace corvo::render::plot
{

namespace
{
    constexpr float legendLineLength = 32.0f;

    juce::String frequencyLabel (double hz)
    {
        // Above 1 kHz labels are whole kilohertz: 2000 gives "2k" and 500 gives "500". Only 1-2-5
        // multiples are labelled, so no label needs a fraction.
        return hz >= 1000.0 ? juce::String (juce::roundToInt (hz / 1000.0)) + "k"
                            : juce::String (juce::roundToInt (hz));
    }
} // namespace

juce::Rectangle<float> plotArea()
{
    // With the header's values this is x 64, y 64, 1108 wide and 608 high.
    return { marginLeft, marginTop, width - marginLeft - marginRight, height - marginTop - marginBottom };
}

juce::Font font (float size, bool bold)
{
    return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain);
}

juce::String rateText (double sampleRate)
{
    // Whole kilohertz drop the decimal: 48000 gives "48 kHz" and 44100 gives "44.1 kHz".
    return juce::String (sampleRate / 1000.0, std::fmod (sampleRate, 1000.0) == 0.0 ? 0 : 1) + " kHz";
}

void drawTitle (juce::Graphics& g, const juce::Rectangle<float>& area, const juce::String& title)
{
    g.setColour (text);
    g.setFont (font (titleHeight, true));
    // The title sits at a fixed height inside the top margin and lines up with the plot's left
    // edge.
    g.drawText (title, juce::Rectangle<float> (area.getX(), 10.0f, area.getWidth(), 26.0f),
                juce::Justification::centredLeft);
}

void drawFrequencyGrid (juce::Graphics& g, const juce::Rectangle<float>& area, double lowHz, double highHz,
                        const std::function<float (double)>& xForFrequency)
{
    // Decades start at 10 Hz, so nothing below 10 Hz gets a line. For 20 Hz to 20 kHz the last
    // line drawn is 2 x 10000, and 30000 is skipped by the range check.
    for (double decade = 10.0; decade <= highHz; decade *= 10.0)
    {
        for (int multiple = 1; multiple <= 9; ++multiple)
        {
            const auto f = decade * multiple;
            if (f < lowHz || f > highHz)
                continue;

            const auto x = xForFrequency (f);
            const auto labelled = multiple == 1 || multiple == 2 || multiple == 5;
            g.setColour (labelled ? majorGrid : minorGrid);
            g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());

            if (labelled)
            {
                g.setColour (text);
                g.setFont (font (labelHeight));
                // The label box is 60 px wide and centred on the line, 4 px below the plot area.
                g.drawText (frequencyLabel (f),
                            juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 18.0f),
                            juce::Justification::centredTop);
            }
        }
    }

    g.setColour (text);
    g.setFont (font (labelHeight));
    // The unit goes on a second row, under the labels, at the right edge.
    g.drawText ("Hz", juce::Rectangle<float> (area.getRight() - 60.0f, area.getBottom() + 24.0f, 60.0f, 18.0f),
                juce::Justification::centredRight);
}

void drawLegendEntry (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, const juce::String& label,
                      const float* dashLengths)
{
    const auto y = box.getCentreY();
    juce::Path line;
    line.startNewSubPath (box.getX(), y);
    line.lineTo (box.getX() + legendLineLength, y);

    g.setColour (colour);
    juce::PathStrokeType stroke (curveThickness);

    if (dashLengths != nullptr)
    {
        juce::Path dashes;
        // Two dash lengths make one on/off pair. The dashed outline is a shape, so it is filled
        // rather than stroked.
        stroke.createDashedStroke (dashes, line, dashLengths, 2);
        g.fillPath (dashes);
    }
    else
    {
        g.strokePath (line, stroke);
    }

    g.setColour (text);
    g.setFont (font (labelHeight));
    // The label starts 8 px after the end of the 32 px sample line.
    g.drawText (label, box.withTrimmedLeft (legendLineLength + 8.0f), juce::Justification::centredLeft);
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock content;
    // false makes the stream replace the block's content instead of appending to it.
    juce::MemoryOutputStream stream (content, false);
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        throw RenderError (ExitCode::internalError, "encoding a picture as PNG failed");

    // Flushing trims the block to the bytes actually written before it is returned.
    stream.flush();
    return content;
}

} // namespace corvo::render::plot
