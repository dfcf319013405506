#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** What one invocation of sorrel-render asks for. */
enum class Command
{
    render, ///< INPUT OUTPUT: process a file or a generated signal
    saveStateOnly, ///< no INPUT/OUTPUT, only --save-state: convert or create a settings file
    responseOnly, ///< no INPUT/OUTPUT, --response-csv or --response-png: the response of the settings
    listParameters, ///< --list-params
    demo, ///< --demo [DIR]
    help, ///< --help
    version ///< --version
};

/** Limits of the numeric options, checked while parsing. */
namespace limits
{
    constexpr int minBlockSize = 1;
    constexpr int maxBlockSize = 65536;
    constexpr double minSampleRate = 8000.0;
    constexpr double maxSampleRate = 384000.0;
    constexpr double maxSeconds = 24.0 * 60.0 * 60.0;
} // namespace limits

/** The parsed command line. Parsing fills it without touching any file; every check that needs
    the file system or the processor happens later. */
struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr double defaultSeconds = 5.0;
    static constexpr int defaultChannels = 2;

    Command command = Command::render;

    juce::String input; ///< a file path or a "gen:" signal
    juce::String output; ///< a file path; the extension picks the format

    juce::StringArray assignments; ///< every --set "ID=VALUE" in the order given
    juce::String stateFile; ///< --state: settings loaded before the --set assignments
    juce::String saveStateFile; ///< --save-state: settings written after the --set assignments
    juce::String responseCsvFile; ///< --response-csv: the response as numbers
    juce::String responsePngFile; ///< --response-png: the response as a picture
    juce::String spectrumPngFile; ///< --spectrum-png: the spectra of input and output as a picture

    int blockSize = defaultBlockSize;
    int soloBand = 0; ///< --solo: the band (1 to 24) heard alone as the editor's solo plays it; 0 none
    bool compensateLatency = false;
    bool force = false;
    bool json = false;
    bool floatOutput = false; ///< 32-bit float WAV instead of 24-bit integer

    /** Shape of a generated input; only valid with a "gen:" INPUT (or --demo). The rate and the
        channels also set up the processor for a response without INPUT. */
    double sampleRate = defaultSampleRate;
    double seconds = defaultSeconds;
    int channels = defaultChannels;
    bool secondsGiven = false; ///< --demo keeps its own length unless told otherwise

    juce::String demoDirectory = "sorrel-demo";
};

} // namespace corvo::render
