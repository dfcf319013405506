/*
 * Feeds a JUCE AudioProcessor a repeatable test signal, block by block, and checks each block
 * against the realtime guard. prepare applies the bus layout, rate and block size, sizes the
 * reusable input buffer and restarts the per-setup block count. processBlock fills that buffer,
 * wraps the requested length in a block and hands the guarded call to the audio thread while the
 * caller waits. Each block's log is merged into the running total, the first violating block is
 * described once, and any non-finite output is remembered. Parameters are looked up by ID in a map
 * built at construction.
 */
#include "AudioHost.h"

#include "GuardedBlock.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvo::realtime
{
namespace
{
    // The test signal: two partials and a little noise, so filters, dynamics and saturation all have
    // something to work on. Every fifth block is silent (decaying state, denormals) and every seventh
    // is driven well past full scale.
    constexpr double lowPartialHz = 110.0;
    constexpr double highPartialHz = 2500.0;
    constexpr float lowPartialLevel = 0.4f;
    constexpr float highPartialLevel = 0.3f;
    constexpr float noiseLevel = 0.05f;
    constexpr float hotBlockGain = 4.0f;
    constexpr int silentBlockPeriod = 5;
    constexpr int hotBlockPeriod = 7;

    juce::AudioChannelSet channelSetFor (int numChannels)
    {
        // Any channel count other than 1 gets stereo.
        return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }
} // namespace

AudioHost::AudioHost (juce::AudioProcessor& processorToDrive) : processor (processorToDrive)
{
    // Only ranged parameters are indexed, because set and get need their conversion to and from
    // 0..1; other parameters can't be found by ID.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parametersById[ranged->getParameterID()] = ranged;
}

void AudioHost::prepare (const HostSetup& newSetup)
{
    setup = newSetup;
    // Resources are released before re-preparing, as a host does when its settings change.
    processor.releaseResources();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (setup.numChannels));
    layout.outputBuses.add (channelSetFor (setup.numChannels));
    EXPECT_TRUE (processor.setBusesLayout (layout)) << setup.numChannels << " channel(s)";

    processor.setRateAndBufferSizeDetails (setup.sampleRate, setup.maximumBlockSize);
    processor.prepareToPlay (setup.sampleRate, setup.maximumBlockSize);

    // The buffer is sized here, outside any guarded block, so processBlock only wraps the existing
    // channels.
    storage.setSize (setup.numChannels, setup.maximumBlockSize);
    midi.ensureSize (256);
    // Restarts the count that chooses silent and hot blocks and that the violation message
    // reports.
    blockInSetup = 0;
}

void AudioHost::processBlock (int numSamples)
{
    jassert (numSamples >= 0 && numSamples <= setup.maximumBlockSize);

    fillInput (numSamples);
    // The block refers to the first numSamples of storage's channels and is built on the calling
    // thread, before the job starts.
    juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), setup.numChannels, numSamples);
    midi.clear();

    // Only the first violating block prints a backtrace; the rest are counted.
    const auto mode = traceFirstViolation && firstViolation.empty() ? OnViolation::recordAndTrace : OnViolation::record;
    ViolationLog log;
    // The lambda captures locals by reference, which holds because run returns only after the job
    // has finished.
    const std::function<void()> job = [&] { processGuardedBlock (processor, block, midi, log, mode); };
    audioThread.run (job);

    ++blocksProcessed;
    violations.merge (log);

    if (log.total() > 0 && firstViolation.empty())
        firstViolation = std::to_string (juce::roundToInt (setup.sampleRate)) + " Hz, " +
                         std::to_string (setup.numChannels) + " channel(s), block " + std::to_string (blockInSetup) +
                         " after prepare, " + std::to_string (numSamples) + " samples: " + log.describe();

    // Once false, the flag stays false for the host's lifetime.
    allOutputFinite = allOutputFinite && outputIsFinite (numSamples);
    ++blockInSetup;
}

void AudioHost::letBackgroundWorkRun (int milliseconds)
{
    // The predicate is always false, so the loop is pumped for the whole duration.
    corvo::test::pumpMessagesUntil ([] { return false; }, milliseconds);
}

juce::RangedAudioParameter* AudioHost::find (const juce::String& parameterId) const
{
    const auto found = parametersById.find (parameterId);
    if (found != parametersById.end())
        return found->second;

    ADD_FAILURE() << "no parameter " << parameterId;
    return nullptr;
}

void AudioHost::set (const juce::String& parameterId, float value)
{
    if (auto* parameter = find (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float AudioHost::get (const juce::String& parameterId) const
{
    const auto* parameter = find (parameterId);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

juce::MemoryBlock AudioHost::saveState()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void AudioHost::restoreState (const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

//==============================================================================
void AudioHost::fillInput (int numSamples)
{
    // The silent test comes first. Blocks 4, 9 and 14 after prepare are silent (n % 5 == 4), and
    // blocks 6 and 13 are hot (n % 7 == 6). Block 34 matches both tests and stays silent.
    const auto gain = blockInSetup % silentBlockPeriod == silentBlockPeriod - 1 ? 0.0f
                      : blockInSetup % hotBlockPeriod == hotBlockPeriod - 1     ? hotBlockGain
                                                                                : 1.0f;
    // Radians advanced per sample for each hertz; multiplied by a partial's frequency, it gives
    // that partial's phase.
    const auto step = juce::MathConstants<double>::twoPi / setup.sampleRate;

    for (auto i = 0; i < numSamples; ++i)
    {
        // The phase carries over between blocks through signalPhase, so the tone runs on without a
        // jump whatever the block lengths.
        const auto t = signalPhase + step * i;
        const auto tone = lowPartialLevel * static_cast<float> (std::sin (lowPartialHz * t)) +
                          highPartialLevel * static_cast<float> (std::sin (highPartialHz * t));

        for (auto ch = 0; ch < setup.numChannels; ++ch)
            storage.setSample (ch, i, gain * (tone + noiseLevel * (2.0f * noise.nextFloat() - 1.0f)));
    }

    signalPhase += step * numSamples;
}

bool AudioHost::outputIsFinite (int numSamples) const
{
    // Only the samples this block wrote are checked.
    for (auto ch = 0; ch < setup.numChannels; ++ch)
        for (auto i = 0; i < numSamples; ++i)
            if (! std::isfinite (storage.getSample (ch, i)))
                return false;

    return true;
}

} // namespace corvo::realtime
