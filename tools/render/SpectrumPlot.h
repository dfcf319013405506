#pragma once

#include "PlotStyle.h"
#include "SpectrumAnalyser.h"

namespace corvo::render
{

/** Lowest frequency of a spectrum picture; the axis ends at the Nyquist frequency of the render. */
constexpr double spectrumLowHz = 20.0;

/** Level axis of a spectrum picture: from 0 dBFS (or higher, see spectrumPlotGeometry) down to
    spectrumBottomDb, with a grid line every spectrumGridDb. */
constexpr double spectrumBottomDb = -140.0;
constexpr double spectrumGridDb = 10.0;

/** Where things go in the spectrum picture. */
struct SpectrumPlotGeometry
{
    juce::Rectangle<float> area;
    double highHz = 24000.0; ///< the Nyquist frequency
    double topDb = 0.0;

    /** The horizontal pixel position of a frequency on the log axis from spectrumLowHz to highHz. */
    float xForFrequency (double frequencyHz) const;

    /** The frequency at a horizontal pixel position. */
    double frequencyForX (double x) const;

    /** The vertical pixel position of a level, held inside the plot area. */
    float yForDb (double db) const;

    /** The level at a vertical pixel position. */
    double dbForY (double y) const;
};

/** The layout for two spectra of one render: the level axis tops out at 0 dBFS unless a bin
    between spectrumLowHz and Nyquist is louder, which raises it to the next multiple of
    spectrumGridDb (at most +40 dBFS), so a boost past full scale stays in the picture. */
SpectrumPlotGeometry spectrumPlotGeometry (const Spectrum& input, const Spectrum& output);

/** A point of a drawn curve. */
struct SpectrumDisplayPoint
{
    double frequencyHz = 0.0;
    double db = 0.0;
};

/** One point per pixel column of the plot area, so the line stays readable however many bins
    there are: the loudest bin whose frequency falls in the column (a narrow peak is never lost
    between columns), or, where bins are wider than columns (low frequencies), the level
    interpolated in dB between the two bins around the column's centre. */
std::vector<SpectrumDisplayPoint> spectrumDisplayPoints (const Spectrum& spectrum,
                                                         const SpectrumPlotGeometry& geometry);

/** Draws both spectra: the title line, the frequency grid with labelled 1-2-5 ticks up to
    Nyquist, the dBFS grid, the input curve under the output curve, and a legend. */
juce::Image drawSpectrumPlot (const Spectrum& input, const Spectrum& output, const juce::String& title);

/** Colours of the two curves, so a reader of the picture (or a test) can tell them apart. */
namespace spectrumColours
{
    const juce::Colour input { 0xffe07020 };
    const juce::Colour output { 0xff1f5fbf };
} // namespace spectrumColours

} // namespace corvo::render
