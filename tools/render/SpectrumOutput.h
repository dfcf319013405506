#pragma once

#include "SafeOutput.h"
#include "SpectrumAnalyser.h"

namespace corvo::render
{

/** The --spectrum-png picture of a render: the averaged spectra of the input and of the output.

    The file is checked and created as a temporary file up front, like OUTPUT, so a render is never
    wasted on a picture that cannot be written. The two analysers are sinks the renderer feeds
    block by block as it reads the input and writes the output, so no file is read twice and
    memory does not grow with the length of the render.

    Threading: construct on the thread that runs the render (it makes the FFTW plans). */
class SpectrumOutput
{
public:
    /** Throws RenderError with ExitCode::outputError when `path` is one of `otherOutputs`, the
        same file as one of `inputs`, exists without `overwrite`, or cannot be created. */
    SpectrumOutput (const juce::String& path, bool overwrite, const juce::Array<juce::File>& inputs,
                    const juce::Array<juce::File>& otherOutputs, double sampleRate, int numChannels);

    /** Feed with every input frame the processor gets (not the silence after it). */
    AudioSink& getInputAnalyser() noexcept { return input; }

    /** Feed with every output frame that is written. */
    AudioSink& getOutputAnalyser() noexcept { return output; }

    /** Draws the picture with `title` into the temporary file. */
    void write (const juce::String& title);

    /** "8192-point Hann frames, 50 % overlap, 11 per channel (FFTW 3.3.10)", for the summary. */
    juce::String describeAnalysis() const;

    /** Moves the picture into place and appends its path, as given, to `filesWritten`. */
    void commit (juce::StringArray& filesWritten);

private:
    juce::String path;
    std::unique_ptr<SafeOutput> file;
    SpectrumAnalyser input, output;
    juce::int64 framesAnalysed = 0;
};

} // namespace corvo::render
