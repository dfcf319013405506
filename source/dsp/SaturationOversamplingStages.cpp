// The stage figures of the saturation oversamplers and the framework's oversampler built from them,
// apart from the chains themselves: the host tests read the latency table from here without the
// plug-in's vector kernels.

#include "dsp/SaturationOversampling.h"

namespace corvo
{

namespace
{
    constexpr int numChannels = 2;
    constexpr float firstTransitionUp = 0.05f, laterTransitionUp = 0.10f;
    constexpr float firstTransitionDown = 0.06f, laterTransitionDown = 0.12f;
    constexpr float stopBandUpDb = -90.0f, stopBandDownDb = -75.0f, stopBandStepDb = 10.0f;
} // namespace

std::vector<HalfBandStageSpec> SaturationOversampling::stageSpecs (int numStages)
{
    std::vector<HalfBandStageSpec> specs;
    for (int n = 0; n < numStages; ++n)
    {
        const auto first = n == 0;
        specs.push_back ({ first ? firstTransitionUp : laterTransitionUp, stopBandUpDb + stopBandStepDb * (float) n,
                           first ? firstTransitionDown : laterTransitionDown,
                           stopBandDownDb + stopBandStepDb * (float) n });
    }
    return specs;
}

std::unique_ptr<juce::dsp::Oversampling<float>> SaturationOversampling::makeChain (int numStages)
{
    using OS = juce::dsp::Oversampling<float>;
    auto os = std::make_unique<OS> ((size_t) numChannels);

    for (const auto& spec : stageSpecs (numStages))
        os->addOversamplingStage (OS::filterHalfBandFIREquiripple, spec.transitionUp, spec.stopBandUpDb,
                                  spec.transitionDown, spec.stopBandDownDb);

    os->setUsingIntegerLatency (true);
    return os;
}

} // namespace corvo
