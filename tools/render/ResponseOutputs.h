#pragma once

#include "ResponseCurve.h"
#include "SafeOutput.h"

#include <memory>

namespace corvo::render
{

/** Title line of every response picture the tool draws. */
constexpr const char* responsePlotTitle = "Sorrel EQ response";

/** The --response-csv and --response-png files of one run.

    Both are checked and created as temporary files up front, like OUTPUT, so a render is never
    wasted on a response that cannot be written; they appear at their destinations only on
    commit(). */
class ResponseOutputs
{
public:
    /** Empty paths mean "not asked for". Throws RenderError with ExitCode::outputError when a
        file is the same as one of `inputs` (see SafeOutput), names the same file as the other
        response file or as one of `otherOutputs`, exists without `overwrite`, or cannot be
        created. */
    ResponseOutputs (const juce::String& csvPath, const juce::String& pngPath, bool overwrite,
                     const juce::Array<juce::File>& inputs, const juce::Array<juce::File>& otherOutputs);

    /** True when at least one response file was asked for. */
    bool isWanted() const noexcept { return csv != nullptr || png != nullptr; }

    /** Reads the processor's response and writes the requested files into their temporary files.
        Returns the curve it wrote. */
    ResponseCurve write (const CorvoEQAudioProcessor& processor);

    /** Moves the written files into place and appends their paths, as given, to `filesWritten`. */
    void commit (juce::StringArray& filesWritten);

private:
    std::unique_ptr<SafeOutput> csv, png;
    juce::String csvPath, pngPath;
};

/** Lets a processor reach the state a response describes without rendering anything: sets the
    layout for `numChannels`, prepares it as a host does at `sampleRate` with `blockSize`, and runs
    it over enough silence (a quarter of a second) for every parameter smoother to arrive. */
void settleProcessor (CorvoEQAudioProcessor& processor, double sampleRate, int numChannels, int blockSize);

} // namespace corvo::render
