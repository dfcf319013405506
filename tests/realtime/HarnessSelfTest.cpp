// Proves the host harness puts the guard where faults hide: a processor that misbehaves only on the
// first block after a prepare, only on short, empty or mono blocks, only after a state restore or
// only after its background work ran must be reported, with the block it happened in. A clean one
// must not be.

#include "FaultyProcessor.h"
#include "Scenario.h"

#include <gtest/gtest.h>

namespace corvo::realtime
{
namespace
{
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
        { "AfterBackgroundWork", Fault::allocatesAfterBackgroundWork, Call::operatorNew, "block 8 after prepare" },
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
