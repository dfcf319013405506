#pragma once

#include "support/MinimalProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace corvo::realtime
{

/** The deliberate faults FaultyProcessor can have, each hiding in a different place. */
enum class Fault
{
    none,
    allocatesOnFirstBlockAfterPrepare,
    resizesOnShortBlock,
    allocatesOnEmptyBlock,
    locksInMono,
    locksAfterStateRestore,
    allocatesAfterBackgroundWork,
    waitsEveryBlock
};

/** A pass-through processor with one deliberate real-time fault, for proving that the harness
    and the sanitizer build report faults wherever they hide.

    Threading: processBlock on the audio thread; the background work (a message posted by prepare)
    and the state calls on the message thread, handing over to the audio thread through atomics.
*/
class FaultyProcessor : public corvo::test::MinimalProcessor
{
public:
    explicit FaultyProcessor (Fault faultToHave)
        : corvo::test::MinimalProcessor (BusesProperties()
                                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          fault (faultToHave)
    {
    }

    void prepareToPlay (double, int maximumBlockSize) override
    {
        maximum = maximumBlockSize;
        firstBlock = true;
        // Queued now, it runs the first time the host lets the message thread work, whatever the
        // machine's load: a timer would have to fire within that pause. The flag outlives us.
        if (fault == Fault::allocatesAfterBackgroundWork)
            juce::MessageManager::callAsync ([flag = backgroundWorkRan] { flag->store (true); });
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto numSamples = buffer.getNumSamples();
        const auto hasFault = [this] (Fault f) { return fault == f; };

        if (hasFault (Fault::allocatesOnFirstBlockAfterPrepare) && std::exchange (firstBlock, false))
            scratch.resize (static_cast<size_t> (maximum));

        if (hasFault (Fault::resizesOnShortBlock) && numSamples < maximum)
            scratch.assign (static_cast<size_t> (numSamples) + 1, 0.0f);

        if (hasFault (Fault::allocatesOnEmptyBlock) && numSamples == 0)
            scratch.resize (scratch.size() + 1);

        if ((hasFault (Fault::locksInMono) && buffer.getNumChannels() == 1) ||
            (hasFault (Fault::locksAfterStateRestore) && restored.exchange (false)))
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }

        if (hasFault (Fault::allocatesAfterBackgroundWork) && backgroundWorkRan->exchange (false))
            scratch.resize (scratch.size() + 1);

        if (hasFault (Fault::waitsEveryBlock))
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait_for (lock, std::chrono::microseconds (1));
        }
    }

    void setStateInformation (const void*, int) override { restored.store (true); }
    void getStateInformation (juce::MemoryBlock& data) override { data.setSize (1); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
    }

    const juce::String getName() const override { return "Faulty"; }

private:
    const Fault fault;
    int maximum = 0;
    bool firstBlock = false;
    std::vector<float> scratch;
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> restored { false };
    std::shared_ptr<std::atomic<bool>> backgroundWorkRan = std::make_shared<std::atomic<bool>> (false);
};

} // namespace corvo::realtime
