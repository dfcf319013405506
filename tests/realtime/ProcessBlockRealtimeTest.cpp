// CorvoEQAudioProcessor::processBlock must never allocate, free, lock or wait: every scenario, in
// every phase mode and saturation quality, at three rates and channel layouts, over blocks of every
// kind of length, with no unguarded block after any prepare.

#include "EqualiserScenarios.h"

#include "parameters/ParameterCatalogue.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <tuple>

namespace corvo::realtime
{
namespace
{
    using Case = std::tuple<size_t, int, int>; // scenario index, phase mode, saturation quality

    std::string identifier (const juce::String& text)
    {
        return text.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toStdString();
    }

    std::string caseName (const ::testing::TestParamInfo<Case>& testCase)
    {
        const auto& [scenario, phaseMode, quality] = testCase.param;
        return std::string (equaliserScenarios()[scenario].name) + "_" +
               identifier (choiceLists::phaseMode()[phaseMode]) + "_" +
               identifier (choiceLists::saturationQuality()[quality]);
    }

    class ProcessBlock : public ::testing::TestWithParam<Case>
    {
    };

    TEST_P (ProcessBlock, NeverAllocatesLocksOrWaits)
    {
        const auto& [scenario, phaseMode, quality] = GetParam();

        CorvoEQAudioProcessor processor;
        AudioHost host (processor);
        host.set ("phaseMode", static_cast<float> (phaseMode));
        host.set ("satQuality", static_cast<float> (quality));

        runScenario (host, equaliserScenarios()[scenario]);

        EXPECT_EQ (host.getViolations().total(), 0)
            << "first in " << host.getFirstViolation() << "; over " << host.getBlocksProcessed()
            << " blocks: " << host.getViolations().describe();
        EXPECT_TRUE (host.outputWasFinite());
    }

    INSTANTIATE_TEST_SUITE_P (Equaliser, ProcessBlock,
                              ::testing::Combine (::testing::Range<size_t> (0, equaliserScenarios().size()),
                                                  ::testing::Range (0, choiceLists::phaseMode().size()),
                                                  ::testing::Range (0, choiceLists::saturationQuality().size())),
                              caseName);
} // namespace
} // namespace corvo::realtime
