/*
 * Ties the two spectrum analysers to the PNG file. The constructor reserves the output file before
 * any rendering, write draws both spectra into the temporary file, and commit moves that file into
 * place. describeAnalysis reports the frame count that write captured, so it reads 0 until write
 * has run.
 */
#include "SpectrumOutput.h"

#include "SpectrumPlot.h"

#include <fftw3.h>

namespace corvo::render
{

SpectrumOutput::SpectrumOutput (const juce::String& pngPath, bool overwrite, const juce::Array<juce::File>& inputs,
                                const juce::Array<juce::File>& otherOutputs, double sampleRate, int numChannels)
    : path (pngPath), file (createRunOutput (pngPath, "--spectrum-png file", overwrite, inputs, otherOutputs)),
      input (sampleRate, numChannels), output (sampleRate, numChannels)
{
}

void SpectrumOutput::write (const juce::String& title)
{
    const auto inputSpectrum = input.getSpectrum();
    const auto outputSpectrum = output.getSpectrum();
    framesAnalysed = outputSpectrum.framesAnalysed;
    file->writeContent (plot::encodePng (drawSpectrumPlot (inputSpectrum, outputSpectrum, title)));
}

juce::String SpectrumOutput::describeAnalysis() const
{
    return "spectra from " + juce::String (output.getFftSize()) + "-point Hann frames, 50 % overlap, " +
           juce::String (framesAnalysed) + " per channel (FFT: " + juce::String (fftw_version) + ")";
}

void SpectrumOutput::commit (juce::StringArray& filesWritten)
{
    // The rename comes first, so a path is listed only after it succeeds.
    file->commit();
    filesWritten.add (path);
}

} // namespace corvo::render
