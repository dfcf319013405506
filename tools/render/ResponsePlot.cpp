#include "ResponsePlot.h"

#include "RenderError.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    // Margins around the plot area: room for the title and legend above, the dB labels on the
    // left and the frequency labels below.
    constexpr float marginLeft = 64.0f;
    constexpr float marginRight = 28.0f;
    constexpr float marginTop = 64.0f;
    constexpr float marginBottom = 48.0f;

    constexpr double minimumDbRange = 6.0;
    constexpr double headroomDb = 1.0; ///< keeps a peak off the frame
    constexpr double largestDbRange = 120.0;
    constexpr double sameCurveToleranceDb = 0.01;

    constexpr float titleHeight = 20.0f;
    constexpr float labelHeight = 14.0f;
    constexpr float curveThickness = 2.5f;
    constexpr float dashLengths[] = { 9.0f, 6.0f };
    constexpr float legendLineLength = 32.0f;
    constexpr float legendEntryWidth = 150.0f;

    const juce::Colour background { 0xffffffff };
    const juce::Colour minorGrid { 0xffececec };
    const juce::Colour majorGrid { 0xffcfcfcf };
    const juce::Colour zeroLine { 0xff808080 };
    const juce::Colour frame { 0xff606060 };
    const juce::Colour text { 0xff202020 };

    /** The grid step for a symmetric range that has to reach `needed` dB. */
    double gridStepFor (double needed)
    {
        if (needed <= 12.0)
            return 3.0;

        return needed <= 24.0 ? 6.0 : 12.0;
    }

    juce::String frequencyLabel (double hz)
    {
        return hz >= 1000.0 ? juce::String (juce::roundToInt (hz / 1000.0)) + "k"
                            : juce::String (juce::roundToInt (hz));
    }

    juce::Font plotFont (float height, bool bold = false)
    {
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    }

    void drawFrequencyGrid (juce::Graphics& g, const ResponsePlotGeometry& geometry)
    {
        const auto& area = geometry.area;

        for (double decade = 10.0; decade <= responseHighHz; decade *= 10.0)
        {
            for (int multiple = 1; multiple <= 9; ++multiple)
            {
                const auto f = decade * multiple;
                if (f < responseLowHz || f > responseHighHz)
                    continue;

                const auto x = geometry.xForFrequency (f);
                const auto labelled = multiple == 1 || multiple == 2 || multiple == 5;
                g.setColour (labelled ? majorGrid : minorGrid);
                g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());

                if (labelled)
                {
                    g.setColour (text);
                    g.setFont (plotFont (labelHeight));
                    g.drawText (frequencyLabel (f),
                                juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 18.0f),
                                juce::Justification::centredTop);
                }
            }
        }

        g.setFont (plotFont (labelHeight));
        g.drawText ("Hz", juce::Rectangle<float> (area.getRight() - 60.0f, area.getBottom() + 24.0f, 60.0f, 18.0f),
                    juce::Justification::centredRight);
    }

    void drawLevelGrid (juce::Graphics& g, const ResponsePlotGeometry& geometry)
    {
        const auto& area = geometry.area;
        const auto steps = juce::roundToInt (geometry.dbRange / geometry.dbStep);

        for (int i = -steps; i <= steps; ++i)
        {
            const auto db = i * geometry.dbStep;
            const auto y = geometry.yForDb (db);
            g.setColour (i == 0 ? zeroLine : majorGrid);
            g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());

            g.setColour (text);
            g.setFont (plotFont (labelHeight));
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
            const auto level = std::isfinite (db) ? db : (db > 0.0 ? largestDbRange : -largestDbRange);
            const juce::Point<float> at (geometry.xForFrequency (point.frequencyHz), geometry.yForDb (level));

            if (&point == &curve.points.front())
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        return path;
    }

    void drawLegendEntry (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool dashed,
                          const juce::String& label)
    {
        const auto y = box.getCentreY();
        juce::Path line;
        line.startNewSubPath (box.getX(), y);
        line.lineTo (box.getX() + legendLineLength, y);

        g.setColour (colour);
        juce::PathStrokeType stroke (curveThickness);

        if (dashed)
        {
            juce::Path dashes;
            stroke.createDashedStroke (dashes, line, dashLengths, 2);
            g.fillPath (dashes);
        }
        else
        {
            g.strokePath (line, stroke);
        }

        g.setColour (text);
        g.setFont (plotFont (labelHeight));
        g.drawText (label, box.withTrimmedLeft (legendLineLength + 8.0f), juce::Justification::centredLeft);
    }

    juce::String rateText (double sampleRate)
    {
        return juce::String (sampleRate / 1000.0, std::fmod (sampleRate, 1000.0) == 0.0 ? 0 : 1) + " kHz";
    }
} // namespace

float ResponsePlotGeometry::xForFrequency (double frequencyHz) const
{
    const auto position = std::log (frequencyHz / responseLowHz) / std::log (responseHighHz / responseLowHz);
    return area.getX() + (float) position * area.getWidth();
}

float ResponsePlotGeometry::yForDb (double db) const
{
    const auto held = juce::jlimit (-dbRange, dbRange, db);
    return area.getCentreY() - (float) (held / dbRange) * area.getHeight() * 0.5f;
}

ResponsePlotGeometry responsePlotGeometry (const ResponseCurve& curve)
{
    auto needed = minimumDbRange;

    for (const auto& point : curve.points)
        for (const auto db : { point.midDb, point.sideDb })
            if (std::isfinite (db))
                needed = juce::jmax (needed, std::abs (db) + headroomDb);

    needed = juce::jmin (needed, largestDbRange);

    ResponsePlotGeometry geometry;
    geometry.dbStep = gridStepFor (needed);
    geometry.dbRange = geometry.dbStep * std::ceil (needed / geometry.dbStep);
    geometry.area = juce::Rectangle<float> (marginLeft, marginTop, responsePlotWidth - marginLeft - marginRight,
                                            responsePlotHeight - marginTop - marginBottom);
    return geometry;
}

bool sideDiffersFromMid (const ResponseCurve& curve)
{
    for (const auto& point : curve.points)
    {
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

    g.setColour (text);
    g.setFont (plotFont (titleHeight, true));
    g.drawText (title + "  -  " + phaseModeName (curve.phaseMode) + ", " + rateText (curve.sampleRate),
                juce::Rectangle<float> (area.getX(), 10.0f, area.getWidth(), 26.0f), juce::Justification::centredLeft);

    drawFrequencyGrid (g, geometry);
    drawLevelGrid (g, geometry);

    g.saveState();
    g.reduceClipRegion (area.toNearestInt());

    const auto withSide = sideDiffersFromMid (curve);

    if (withSide)
    {
        juce::Path dashes;
        juce::PathStrokeType (curveThickness)
            .createDashedStroke (dashes, curvePath (curve, geometry, true), dashLengths, 2);
        g.setColour (responseColours::side);
        g.fillPath (dashes);
    }

    g.setColour (responseColours::mid);
    g.strokePath (curvePath (curve, geometry, false),
                  juce::PathStrokeType (curveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.restoreState();

    g.setColour (frame);
    g.drawRect (area, 1.0f);

    auto legend = juce::Rectangle<float> (area.getRight() - 2.0f * legendEntryWidth, area.getY() - 28.0f,
                                          legendEntryWidth, 20.0f);

    if (withSide)
        drawLegendEntry (g, legend, responseColours::mid, false, "Mid");
    else
        legend.translate (legendEntryWidth, 0.0f);

    drawLegendEntry (g, withSide ? legend.translated (legendEntryWidth, 0.0f) : legend,
                     withSide ? responseColours::side : responseColours::mid, withSide,
                     withSide ? "Side" : "Mid = Side");
    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock content;
    juce::MemoryOutputStream stream (content, false);
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        throw RenderError (ExitCode::internalError, "encoding the response picture as PNG failed");

    stream.flush();
    return content;
}

} // namespace corvo::render
