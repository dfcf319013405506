/*
 * Draws the spectrum picture: a logarithmic frequency axis from spectrumLowHz to the output's
 * Nyquist, a dB axis from topDb down to spectrumBottomDb, and the input and output curves.
 * spectrumPlotGeometry chooses the axes once from both spectra, and every later step maps through
 * its four conversions. spectrumDisplayPoints reduces each spectrum to one point per pixel column,
 * and curvePath joins those points into a path. The curves are clipped to the plot area, and since
 * yForDb holds out-of-range levels at the edges, they stay inside the frame.
 */
#include "SpectrumPlot.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    using namespace plot;

    // Upper limit for topDb; bins louder than this are drawn along the top edge.
    constexpr double highestTopDb = 40.0;

    /** The input is drawn wider and first, so where the output equals it (everything a band leaves
        alone) its colour still shows along both edges of the output line. */
    constexpr float inputThickness = 3.5f;
    constexpr float outputThickness = 1.5f;

    void drawLevelGrid (juce::Graphics& g, const SpectrumPlotGeometry& geometry)
    {
        const auto& area = geometry.area;

        // Lines step down from topDb by spectrumGridDb; the 0.5 dB slack keeps the bottom line
        // despite rounding in the repeated subtraction.
        for (auto db = geometry.topDb; db >= spectrumBottomDb - 0.5; db -= spectrumGridDb)
        {
            const auto y = geometry.yForDb (db);
            g.setColour (std::abs (db) < 0.5 ? zeroLine : majorGrid);
            g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());

            g.setColour (text);
            g.setFont (font (labelHeight));
            // Positive labels get a "+", while zero and negative values get none.
            g.drawText ((db > 0.5 ? "+" : "") + juce::String (juce::roundToInt (db)),
                        juce::Rectangle<float> (0.0f, y - 9.0f, area.getX() - 8.0f, 18.0f),
                        juce::Justification::centredRight);
        }

        g.drawText ("dBFS", juce::Rectangle<float> (0.0f, area.getY() - 26.0f, area.getX() - 8.0f, 18.0f),
                    juce::Justification::centredRight);
    }

    juce::Path curvePath (const Spectrum& spectrum, const SpectrumPlotGeometry& geometry)
    {
        juce::Path path;
        const auto points = spectrumDisplayPoints (spectrum, geometry);

        for (size_t i = 0; i < points.size(); ++i)
        {
            const juce::Point<float> at (geometry.xForFrequency (points[i].frequencyHz),
                                         geometry.yForDb (points[i].db));

            if (i == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        return path;
    }
} // namespace

float SpectrumPlotGeometry::xForFrequency (double frequencyHz) const
{
    // 0 at spectrumLowHz and 1 at highHz, so the geometric mean of the two lands mid-width.
    const auto position = std::log (frequencyHz / spectrumLowHz) / std::log (highHz / spectrumLowHz);
    return area.getX() + (float) position * area.getWidth();
}

double SpectrumPlotGeometry::frequencyForX (double x) const
{
    return spectrumLowHz * std::pow (highHz / spectrumLowHz, (x - area.getX()) / area.getWidth());
}

float SpectrumPlotGeometry::yForDb (double db) const
{
    // Levels beyond the axis are held at its top or bottom instead of leaving the area.
    const auto held = juce::jlimit (spectrumBottomDb, topDb, db);
    return area.getY() + (float) ((topDb - held) / (topDb - spectrumBottomDb)) * area.getHeight();
}

double SpectrumPlotGeometry::dbForY (double y) const
{
    // The inverse of yForDb without the clamp, so a y outside the area gives a level beyond the
    // axis.
    return topDb - (y - area.getY()) / area.getHeight() * (topDb - spectrumBottomDb);
}

SpectrumPlotGeometry spectrumPlotGeometry (const Spectrum& input, const Spectrum& output)
{
    SpectrumPlotGeometry geometry;
    geometry.area = plotArea();
    geometry.highHz = output.sampleRate / 2.0;

    // Starting at 0 means topDb is never below 0 dBFS, even for a quiet signal.
    auto loudest = 0.0;

    for (const auto* spectrum : { &input, &output })
        for (size_t k = 0; k < spectrum->levelsDb.size(); ++k)
            if (spectrum->frequencyOfBin ((int) k) >= spectrumLowHz)
                loudest = juce::jmax (loudest, spectrum->levelsDb[k]);

    // Rounded up to a whole grid step and capped; with a step of 10, a loudest bin of 7.3 gives
    // 10.
    geometry.topDb = juce::jmin (highestTopDb, spectrumGridDb * std::ceil (loudest / spectrumGridDb));
    return geometry;
}

std::vector<SpectrumDisplayPoint> spectrumDisplayPoints (const Spectrum& spectrum, const SpectrumPlotGeometry& geometry)
{
    std::vector<SpectrumDisplayPoint> points;
    const auto lastBin = (int) spectrum.levelsDb.size() - 1;

    // With fewer than two bins there is nothing to interpolate, so an empty list makes curvePath
    // return an empty path.
    if (lastBin < 1)
        return points;

    const auto binHz = spectrum.sampleRate / spectrum.fftSize;
    const auto columns = juce::roundToInt (geometry.area.getWidth());
    points.reserve ((size_t) columns);

    for (int column = 0; column < columns; ++column)
    {
        const auto left = geometry.area.getX() + column;
        const auto centreHz = geometry.frequencyForX (left + 0.5);
        // The bins whose frequencies fall within this column, never DC and never past the last
        // bin.
        const auto firstBin = juce::jmax (1, (int) std::ceil (geometry.frequencyForX (left) / binHz));
        const auto endBin = juce::jmin (lastBin, (int) std::floor (geometry.frequencyForX (left + 1.0) / binHz));

        double db;

        // Where the column covers bins, their loudest is kept so narrow peaks survive. Where it
        // lies between two bins, as at low frequencies, the two are interpolated.
        if (firstBin <= endBin)
        {
            db = spectrum.levelsDb[(size_t) firstBin];
            for (auto k = firstBin + 1; k <= endBin; ++k)
                db = juce::jmax (db, spectrum.levelsDb[(size_t) k]);
        }
        else
        {
            // With binHz 5.86 and centreHz 30, position is 5.12, so bin 5 gets 88 % weight and bin
            // 6 gets 12 %. Capping `below` at lastBin - 1 keeps below + 1 valid.
            const auto position = juce::jlimit (0.0, (double) lastBin, centreHz / binHz);
            const auto below = juce::jmin (lastBin - 1, (int) position);
            const auto fraction = position - below;
            db =
                spectrum.levelsDb[(size_t) below] * (1.0 - fraction) + spectrum.levelsDb[(size_t) below + 1] * fraction;
        }

        points.push_back ({ centreHz, db });
    }

    return points;
}

juce::Image drawSpectrumPlot (const Spectrum& input, const Spectrum& output, const juce::String& title)
{
    const auto geometry = spectrumPlotGeometry (input, output);
    const auto& area = geometry.area;

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    drawTitle (g, area, title);
    drawFrequencyGrid (g, area, spectrumLowHz, geometry.highHz,
                       [&geometry] (double f) { return geometry.xForFrequency (f); });
    drawLevelGrid (g, geometry);

    // The saved state is restored after the curves, so the frame and legend are drawn without the
    // clip.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());

    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    g.setColour (spectrumColours::input);
    g.strokePath (curvePath (input, geometry), juce::PathStrokeType (inputThickness, joint));
    g.setColour (spectrumColours::output);
    g.strokePath (curvePath (output, geometry), juce::PathStrokeType (outputThickness, joint));
    g.restoreState();

    g.setColour (frame);
    g.drawRect (area, 1.0f);

    // Two entries side by side above the plot, with the second ending at the area's right edge.
    const auto legend = juce::Rectangle<float> (area.getRight() - 2.0f * legendEntryWidth, area.getY() - 28.0f,
                                                legendEntryWidth, 20.0f);
    drawLegendEntry (g, legend, spectrumColours::input, "Input");
    drawLegendEntry (g, legend.translated (legendEntryWidth, 0.0f), spectrumColours::output, "Output");
    return image;
}

} // namespace corvo::render
