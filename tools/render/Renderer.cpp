/*
 * Drives an AudioProcessor over a whole SignalSource in consecutive blocks, as an offline bounce
 * does. renderSignal first fixes the bus layout through setChannelLayout, prepares the processor,
 * then feeds blocks, each read from the source into a shared buffer, processed under the callback
 * lock and written to the sink. Latency compensation feeds extra silence after the input and drops
 * the same number of frames from the start of the output. Level, difference and timing
 * measurements are gathered along the way and returned in a RenderResult.
 */
#include "Renderer.h"

#include "DifferenceMeter.h"
#include "Interrupts.h"
#include "LevelMeter.h"
#include "RenderError.h"

namespace corvo::render
{

void setChannelLayout (juce::AudioProcessor& processor, int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // A disabled set is refused without asking the processor.
    if (set.isDisabled() || ! processor.setBusesLayout (layout))
        throw RenderError (ExitCode::inputError, ("the processor does not accept " + juce::String (numChannels) +
                                                  " channel(s); use a mono or stereo input")
                                                     .toStdString());
}

RenderResult renderSignal (juce::AudioProcessor& processor, SignalSource& source, AudioSink& sink,
                           const RenderSettings& settings, const ProgressCallback& progress,
                           const std::atomic<bool>* cancel)
{
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto numChannels = source.getNumChannels();
    const auto sampleRate = source.getSampleRate();
    const auto blockSize = settings.blockSize;

    setChannelLayout (processor, numChannels);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    RenderResult result;
    result.sampleRate = sampleRate;
    result.numChannels = numChannels;
    result.inputFrames = source.getLengthInSamples();
    result.latencySamples = processor.getLatencySamples();

    // With compensation and a latency of 64 on 1000 input frames, 1064 frames are fed and the
    // first 64 output frames dropped, leaving 1000. A negative reported latency counts as 0.
    const auto latency = settings.compensateLatency ? (juce::int64) juce::jmax (0, result.latencySamples) : 0;
    const auto framesToFeed = result.inputFrames + latency;
    auto framesToDiscard = latency;

    // As wide as the widest of the signal and the buses, so processBlock can use every bus
    // channel.
    const auto bufferChannels =
        juce::jmax (numChannels, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (bufferChannels, blockSize);
    juce::MidiBuffer midi;
    LevelMeter inputLevel, outputLevel;
    DifferenceMeter difference (numChannels, (int) latency + blockSize);

    // Resources are released before throwing, so a cancelled render leaves the processor
    // unprepared just as a finished one does.
    const auto stopIfCancelled = [&]
    {
        if (cancel != nullptr && cancel->load())
        {
            processor.releaseResources();
            throw RenderError (ExitCode::interrupted, "interrupted; nothing was written");
        }
    };

    // Inside the loop a first interrupt is a request, honoured at the next block boundary.
    const CooperativeInterrupts cooperating;

    for (juce::int64 fed = 0; fed < framesToFeed;)
    {
        stopIfCancelled();

        // With 1064 frames to feed and blocks of 512, the sizes are 512, 512 and 40. fromInput is
        // then 512, 488 and 0 for 1000 input frames, so the second block ends in 24 frames of
        // silence and the third is all silence.
        const auto numFrames = (int) juce::jmin ((juce::int64) blockSize, framesToFeed - fed);
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, result.inputFrames - fed);

        // Two views of the same memory: the processor sees all its bus channels, everything else
        // only the signal's.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), bufferChannels, numFrames);
        juce::AudioBuffer<float> frames (buffer.getArrayOfWritePointers(), numChannels, numFrames);
        // Cleared before the read, so the frames past fromInput and the extra bus channels are
        // silence.
        block.clear();
        source.read (frames, 0, fromInput);

        inputLevel.add (frames, 0, fromInput);
        difference.addInput (frames, 0, fromInput);

        if (settings.inputTap != nullptr)
            settings.inputTap->write (frames, 0, fromInput);

        // Called before the lock is taken.
        if (settings.beforeEachBlock)
            settings.beforeEachBlock();

        {
            const juce::ScopedLock lock (processor.getCallbackLock());

            // A suspended processor yields silence for the block, as in a host.
            if (processor.isSuspended())
                block.clear();
            else
                processor.processBlock (block, midi);
        }

        // With a latency of 64 and blocks of 512, the first block drops 64 frames and keeps 448;
        // later blocks drop none.
        const auto discarded = (int) juce::jmin ((juce::int64) numFrames, framesToDiscard);
        const auto kept = numFrames - discarded;
        framesToDiscard -= discarded;

        sink.write (frames, discarded, kept);
        outputLevel.add (frames, discarded, kept);
        difference.addOutput (frames, discarded, kept);

        if (settings.outputTap != nullptr)
            settings.outputTap->write (frames, discarded, kept);

        // In the example, 448 + 512 + 40 = 1000, the input length.
        result.outputFrames += kept;
        fed += numFrames;

        // The fraction reaches exactly 1 after the last block.
        if (progress)
            progress ((double) fed / (double) framesToFeed);
    }

    // The check at the top of the loop cannot see a request made during the last block; this one
    // does.
    stopIfCancelled(); // a request that came with the last block
    processor.releaseResources();

    result.inputPeak = inputLevel.getPeak();
    result.inputRms = inputLevel.getRms();
    result.outputPeak = outputLevel.getPeak();
    result.outputRms = outputLevel.getRms();
    result.peakDifference = difference.getPeakDifference();
    // Includes preparing and releasing the processor, not only the block loop.
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return result;
}

} // namespace corvo::render
