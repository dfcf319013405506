#pragma once

#include "plugin/PluginProcessor.h"

#include <vector>

namespace corvo::render
{

/** The response at one frequency, for the two signals a stereo equaliser can treat apart. */
struct ResponsePoint
{
    double frequencyHz = 0.0;
    double midDb = 0.0; ///< what the Mid signal (L + R) / 2 gets: Stereo and Mid bands, global stages
    double sideDb = 0.0; ///< what the Side signal (L - R) / 2 gets: Stereo and Side bands, global stages
};

/** The magnitude response of the processor's running designs, and what it leaves out. */
struct ResponseCurve
{
    std::vector<ResponsePoint> points;
    double sampleRate = 0.0;
    int phaseMode = 0; ///< the phase mode in effect, as its choice index
    bool bypassed = false; ///< bypass is on: the curve is flat, since the input is what is heard
    bool autoGainOn = false; ///< auto gain depends on the signal, so the curve leaves it out
    bool kernelInPlace = false; ///< a FIR mode has its kernel published (else it passes the input)
};

/** Lowest and highest frequency of a response, and its density on the log axis. */
constexpr double responseLowHz = 20.0;
constexpr double responseHighHz = 20000.0;
constexpr int responsePointsPerDecade = 170;

/** Response frequencies stay below this fraction of the sample rate (the designs' own limit). */
constexpr double responseTopRatio = 0.49;

/** Where a response is evaluated: 20 Hz, then 1 kHz x 10^(k / 170) for every whole k in between,
    then 20 kHz (512 points in all). Anchoring the grid at 1 kHz puts 100 Hz, 1 kHz and 10 kHz
    exactly on it. Points at or above responseTopRatio x sampleRate are dropped, so a low sample
    rate ends the curve below its Nyquist frequency. */
std::vector<double> responseFrequencies (double sampleRate);

/** The response of the processor as its filters stand now (after a render, or once prepared and
    run long enough for the smoothers to settle), from the designs it runs rather than from the
    parameters: the band cascades with their Stereo, Mid or Side routing, the tilt while active,
    the passive section while engaged with the amplifier's current gain, the air band, and the
    output gain. Auto gain and the saturation oversamplers' passband ripple are left out.

    In the FIR modes the curve is measured from what runs: the published kernel (rebuilt from the
    engine's partitions), in cut/boost mode times the spectral gains, and in natural phase times the
    IIR bands of the kernel's set and the passive section. Until a kernel is in place the mode passes
    the input through and the curve is flat apart from the output stages.

    Threading: call while the processor is not processing (the renderer reads between blocks). */
ResponseCurve computeResponse (const CorvoEQAudioProcessor& processor);

/** The name of a phase mode for people ("Zero Latency"), from its choice index. */
juce::String phaseModeName (int phaseMode);

/** Sentences a reader of the curve needs: that a FIR mode has no kernel yet, that auto
    gain or bypass are not in it, that a mono signal has no Side. */
juce::StringArray describeResponseLimits (const ResponseCurve& curve, int numChannels);

/** The curve as CSV text: the header "frequency_hz,mid_db,side_db", then one line per point with
    the frequency to 0.001 Hz and the levels to 0.0001 dB ("-inf" for silence), so the same
    settings always give the same bytes. */
juce::String formatResponseCsv (const ResponseCurve& curve);

} // namespace corvo::render
