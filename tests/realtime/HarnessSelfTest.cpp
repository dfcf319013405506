// Proves the host harness puts the guard where faults hide: a processor that misbehaves only on the
// first block after a prepare, only on short, empty or mono blocks, only after a state restore or
// only after its background work ran must be reported, with the block it happened in. A clean one
// must not be.

#include "Scenario.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace corvo::realtime
{
namespace
{
    enum class Fault
    {
        none,
        allocatesOnFirstBlockAfterPrepare,
        resizesOnShortBlock,
        allocatesOnEmptyBlock,
        locksInMono,
        locksAfterStateRestore,
        allocatesAfterTimerRan,
        waitsEveryBlock
    };

    /** A pass-through processor with one deliberate real-time fault. */
    class FaultyProcessor : public juce::AudioProcessor, private juce::Timer
    {
    public:
        explicit FaultyProcessor (Fault faultToHave)
            : juce::AudioProcessor (BusesProperties()
                                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
              fault (faultToHave)
        {
            constexpr int timerIntervalMs = 5;
            startTimer (timerIntervalMs);
        }

        ~FaultyProcessor() override { stopTimer(); }

        void prepareToPlay (double, int maximumBlockSize) override
        {
            maximum = maximumBlockSize;
            firstBlock = true;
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

            if (hasFault (Fault::allocatesAfterTimerRan) && timerRan.exchange (false))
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
        void releaseResources() override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

    private:
        void timerCallback() override { timerRan.store (true); }

        const Fault fault;
        int maximum = 0;
        bool firstBlock = false;
        std::vector<float> scratch;
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<bool> restored { false };
        std::atomic<bool> timerRan { false };
    };

    struct FaultCase
    {
        const char* name;
        Fault fault;
        Call expectedCall; ///< Call::count: nothing may be reported
        const char* expectedPlace; ///< part of the first violation's description
    };

    std::ostream& operator<< (std::ostream& out, const FaultCase& c)
    {
        return out << c.name;
    }

    std::string caseName (const ::testing::TestParamInfo<FaultCase>& testCase)
    {
        return testCase.param.name;
    }

    constexpr int restoreBeforeBlock = 6;

    // The block indices follow blockPlan: block 2 is the first short one (1 sample), block 3 the
    // first empty one, block 8 the first after a pause for background work.
    const FaultCase faultCases[] = {
        { "Clean", Fault::none, Call::count, "" },
        { "FirstBlockAfterPrepare", Fault::allocatesOnFirstBlockAfterPrepare, Call::operatorNew,
          "44100 Hz, 2 channel(s), block 0 after prepare" },
        { "ShortBlock", Fault::resizesOnShortBlock, Call::operatorNew, "block 2 after prepare, 1 samples" },
        { "EmptyBlock", Fault::allocatesOnEmptyBlock, Call::operatorNew, "block 3 after prepare, 0 samples" },
        { "MonoLayout", Fault::locksInMono, Call::mutexLock, "48000 Hz, 1 channel(s), block 0" },
        { "AfterStateRestore", Fault::locksAfterStateRestore, Call::mutexLock, "block 6 after prepare" },
        { "AfterBackgroundWork", Fault::allocatesAfterTimerRan, Call::operatorNew, "block 8 after prepare" },
        { "WaitsEveryBlock", Fault::waitsEveryBlock, Call::condClockwait, "block 0 after prepare" },
    };

    class Harness : public ::testing::TestWithParam<FaultCase>
    {
    };

    TEST_P (Harness, ReportsTheFaultWhereItHappens)
    {
        const auto& c = GetParam();
        FaultyProcessor processor (c.fault);
        AudioHost host (processor);
        host.setTraceFirstViolation (false);

        const Scenario restoreOnce { "RestoreOnce",
                                     {},
                                     [] (AudioHost& h, int block)
                                     {
                                         if (block == restoreBeforeBlock)
                                             h.restoreState (h.saveState());
                                     } };
        runScenario (host, restoreOnce);

        if (c.expectedCall == Call::count)
        {
            EXPECT_EQ (host.getViolations().total(), 0) << host.getFirstViolation();
            return;
        }

        EXPECT_GE (host.getViolations().count (c.expectedCall), 1) << host.getViolations().describe();
        EXPECT_NE (host.getFirstViolation().find (c.expectedPlace), std::string::npos)
            << "reported at " << host.getFirstViolation();
    }

    INSTANTIATE_TEST_SUITE_P (RealtimeHarness, Harness, ::testing::ValuesIn (faultCases), caseName);
} // namespace
} // namespace corvo::realtime
