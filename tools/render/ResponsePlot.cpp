/*
 * Draws a response curve into an image. It first picks a symmetric dB axis wide enough for both
 * curves, then draws the title, the frequency and level grids, the curves clipped to the plot
 * area, the frame and a legend. The geometry maps frequency to x on a log scale from 20 Hz to 20
 * kHz, and dB to y around the area's vertical centre. The Side curve is drawn dashed, under Mid,
 * only when it differs from Mid; otherwise a single legend entry marks them as equal.
 */
#include "ResponsePlot.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    constexpr double minimumDbRange = 6.0;
    constexpr double headroomDb = 1.0; ///< keeps a peak off the frame
    // The axis never grows past this; infinite levels are also drawn at this value, so they sit on
    // the axis edge.
    constexpr double largestDbRange = 120.0;
    constexpr double sameCurveToleranceDb = 0.01;

    constexpr float dashLengths[] = { 9.0f, 6.0f };

    using namespace plot;

    /** The grid step for a symmetric range that has to reach `needed` dB. */
    double gridStepFor (double needed)
    {
        // Example: needing 7 dB gives step 3 and range 9, needing 20 gives step 6 and range 24,
        // and needing 40 gives step 12 and range 48.
        if (needed <= 12.0)
            return 3.0;

        return needed <= 24.0 ? 6.0 : 12.0;
    }

    void drawLevelGrid (juce::Graphics& g, const ResponsePlotGeometry& geometry)
    {
        const auto& area = geometry.area;
        // The range is a whole multiple of the step, so rounding only removes float error; the
        // loop draws 2 x steps + 1 lines from -range to +range.
        const auto steps = juce::roundToInt (geometry.dbRange / geometry.dbStep);

        for (int i = -steps; i <= steps; ++i)
        {
            const auto db = i * geometry.dbStep;
            const auto y = geometry.yForDb (db);
            g.setColour (i == 0 ? zeroLine : majorGrid);
            g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());

            g.setColour (text);
            g.setFont (font (labelHeight));
            // Labels sit in the margin left of the area; positive values get a plus sign, while
            // zero and negative values do not.
            g.drawText ((db > 0.0 ? "+" : "") + juce::String (juce::roundToInt (db)),
                        juce::Rectangle<float> (0.0f, y - 9.0f, area.getX() - 8.0f, 18.0f),
                        juce::Justification::centredRight);
        }

        g.drawText ("dB", juce::Rectangle<float> (0.0f, area.getY() - 26.0f, area.getX() - 8.0f, 18.0f),
                    juce::Justification::centredRight);
    }

    juce::Path curvePath (const ResponseCurve& curve, const ResponsePlotGeometry& geometry, bool side)
    {
        juce::Path path;

        for (const auto& point : curve.points)
        {
            const auto db = side ? point.sideDb : point.midDb;
            // Infinite levels become plus or minus the largest range, and yForDb holds that at the
            // axis edge, so a null drops to the bottom without breaking the path.
            const auto level = std::isfinite (db) ? db : (db > 0.0 ? largestDbRange : -largestDbRange);
            const juce::Point<float> at (geometry.xForFrequency (point.frequencyHz), geometry.yForDb (level));

            // The first point is found by comparing addresses and starts the sub-path; every later
            // point extends it.
            if (&point == &curve.points.front())
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        return path;
    }
} // namespace

float ResponsePlotGeometry::xForFrequency (double frequencyHz) const
{
    // Position 0 is 20 Hz and 1 is 20 kHz; about 632 Hz, their geometric mean, lands at 0.5.
    const auto position = std::log (frequencyHz / responseLowHz) / std::log (responseHighHz / responseLowHz);
    return area.getX() + (float) position * area.getWidth();
}

float ResponsePlotGeometry::yForDb (double db) const
{
    // Levels beyond the range are held at the edge; +dbRange maps to the top and -dbRange to the
    // bottom.
    const auto held = juce::jlimit (-dbRange, dbRange, db);
    return area.getCentreY() - (float) (held / dbRange) * area.getHeight() * 0.5f;
}

ResponsePlotGeometry responsePlotGeometry (const ResponseCurve& curve)
{
    // Starts at 6 dB, grows to the largest finite level size plus 1 dB, and is capped at 120.
    // Example: a 10 dB peak needs 11, which gives step 3 and range 12.
    auto needed = minimumDbRange;

    for (const auto& point : curve.points)
        for (const auto db : { point.midDb, point.sideDb })
            if (std::isfinite (db))
                needed = juce::jmax (needed, std::abs (db) + headroomDb);

    needed = juce::jmin (needed, largestDbRange);

    ResponsePlotGeometry geometry;
    geometry.dbStep = gridStepFor (needed);
    geometry.dbRange = geometry.dbStep * std::ceil (needed / geometry.dbStep);
    geometry.area = plotArea();
    return geometry;
}

bool sideDiffersFromMid (const ResponseCurve& curve)
{
    for (const auto& point : curve.points)
    {
        // A finite level against an infinite one counts as a difference.
        if (std::isfinite (point.midDb) != std::isfinite (point.sideDb))
            return true;

        if (std::isfinite (point.midDb) && std::abs (point.midDb - point.sideDb) > sameCurveToleranceDb)
            return true;
    }

    return false;
}

juce::Image drawResponsePlot (const ResponseCurve& curve, const juce::String& title)
{
    const auto geometry = responsePlotGeometry (curve);
    const auto& area = geometry.area;

    juce::Image image (juce::Image::RGB, responsePlotWidth, responsePlotHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);

    drawTitle (g, area, title + "  -  " + phaseModeName (curve.phaseMode) + ", " + rateText (curve.sampleRate));
    drawFrequencyGrid (g, area, responseLowHz, responseHighHz,
                       [&geometry] (double f) { return geometry.xForFrequency (f); });
    drawLevelGrid (g, geometry);

    // The clip region is saved and restored, so the curves stay inside the area while the frame
    // and legend outside it still draw.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());

    const auto withSide = sideDiffersFromMid (curve);

    if (withSide)
    {
        juce::Path dashes;
        // The dashes are made as the outline of a dashed stroke and then filled.
        juce::PathStrokeType (curveThickness)
            .createDashedStroke (dashes, curvePath (curve, geometry, true), dashLengths, 2);
        g.setColour (responseColours::side);
        g.fillPath (dashes);
    }

    // Mid is drawn after Side, so it lies on top where they overlap.
    g.setColour (responseColours::mid);
    g.strokePath (curvePath (curve, geometry, false),
                  juce::PathStrokeType (curveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.restoreState();

    g.setColour (frame);
    g.drawRect (area, 1.0f);

    // The legend slot starts two entries in from the area's right edge; with a single entry it
    // shifts one slot right so it ends at that edge.
    auto legend = juce::Rectangle<float> (area.getRight() - 2.0f * legendEntryWidth, area.getY() - 28.0f,
                                          legendEntryWidth, 20.0f);

    if (withSide)
        drawLegendEntry (g, legend, responseColours::mid, "Mid");
    else
        legend.translate (legendEntryWidth, 0.0f);

    drawLegendEntry (g, withSide ? legend.translated (legendEntryWidth, 0.0f) : legend,
                     withSide ? responseColours::side : responseColours::mid, withSide ? "Side" : "Mid = Side",
                     withSide ? dashLengths : nullptr);
    return image;
}

} // namespace corvo::render
