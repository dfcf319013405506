#pragma once

#include "AudioFileSink.h"

#include <memory>
#include <vector>

namespace corvo::render
{

/** The averaged magnitude spectrum of a signal, one level per FFT bin from 0 Hz to Nyquist. */
struct Spectrum
{
    double sampleRate = 0.0;
    int fftSize = 0;
    juce::int64 framesAnalysed = 0; ///< FFT frames per channel that went into the average
    std::vector<double> levelsDb; ///< fftSize / 2 + 1 levels in dBFS, never below spectrumFloorDb

    /** The centre frequency of bin `bin`. */
    double frequencyOfBin (int bin) const noexcept { return bin * sampleRate / fftSize; }
};

/** Level of a bin that holds no energy at all (silence). Far below what 24-bit audio or the
    rounding of 32-bit float samples reaches, so it only ever means "nothing there". */
constexpr double spectrumFloorDb = -200.0;

/** The FFT length for a sample rate: 8192 points at 48 kHz, scaled with the rate to the nearest
    power of two so the bins stay about 5.9 Hz wide at any rate (4096 at 32 kHz, 16384 at 96 kHz). */
int spectrumFftSize (double sampleRate);

/** Averages the power spectrum of everything written to it by Welch's method: periodic Hann
    frames of spectrumFftSize() points with 50 % overlap, power averaged over all frames and all
    channels.

    Levels are scaled so that a full-scale sine centred on a bin reads 0 dBFS there: the power of a
    bin is |X[k]|^2 / (sum(w) / 2)^2, since a sine of amplitude A puts A * sum(w) / 2 into its bin.
    White noise of mean square s^2 then reads s^2 * 4 * sum(w^2) / sum(w)^2 = s^2 * 6 / N per bin
    (for Hann, sum(w) = N / 2 and sum(w^2) = 3N / 8). DC and Nyquist carry twice a sine's scale
    and read 6 dB high; the pictures start at 20 Hz.

    It keeps one frame per channel, never the signal, so memory stays bounded however long the
    render. A tail shorter than the hop after the last whole frame is left out, as Welch's method
    does; a signal shorter than one frame is analysed once, as a single Hann frame of its own
    length zero-padded to the FFT length, so even a short signal gets its spectrum.

    FFTW (double precision) computes the transforms with a plan made once, in the constructor.

    Threading: FFTW planning is not thread-safe, so construct on the thread that makes every other
    FFTW plan of the process (the tool's main thread); then use from one thread at a time. */
class SpectrumAnalyser : public AudioSink
{
public:
    SpectrumAnalyser (double sampleRate, int numChannels);
    ~SpectrumAnalyser() override;

    /** Adds numSamples frames of every channel of `block` (it has numChannels channels or more). */
    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    /** The average of everything written so far. Writing may go on afterwards. */
    Spectrum getSpectrum();

    int getFftSize() const noexcept { return fftSize; }

private:
    void analyseFrame (int channel, int length);

    double sampleRate;
    int numChannels;
    int fftSize;
    int hopSize;

    struct Transform;
    std::unique_ptr<Transform> transform; ///< FFTW's plan and its aligned buffers
    std::vector<double> frameWindow; ///< the Hann window of a whole frame

    std::vector<std::vector<double>> pending; ///< per channel, the samples of the frame being filled
    int pendingLength = 0; ///< frames held in `pending`, the same for every channel
    std::vector<double> powerSum; ///< scaled power per bin, summed over frames and channels
    juce::int64 framesAnalysed = 0; ///< whole frames per channel in powerSum

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyser)
};

} // namespace corvo::render
