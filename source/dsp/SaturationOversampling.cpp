#include "dsp/SaturationOversampling.h"

#include <cmath>

namespace corvo
{

namespace
{
    constexpr int numChannels = 2;
    constexpr float firstTransitionUp = 0.05f, laterTransitionUp = 0.10f;
    constexpr float firstTransitionDown = 0.06f, laterTransitionDown = 0.12f;
    constexpr float stopBandUpDb = -90.0f, stopBandDownDb = -75.0f, stopBandStepDb = 10.0f;

    constexpr int stagesAt4x = 2, stagesAt8x = 3;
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

void SaturationOversampling::prepare (int maximumBlockSize, SimdPath path)
{
    x4.prepare (stageSpecs (stagesAt4x), maximumBlockSize, true, path);
    x8.prepare (stageSpecs (stagesAt8x), maximumBlockSize, true, path);
    prepared = true;

    latency = { 0, (int) std::ceil (x4.latency()), (int) std::ceil (x8.latency()) };
}

void SaturationOversampling::reset() noexcept
{
    x4.reset();
    x8.reset();
}

HalfBandChain<float>* SaturationOversampling::chainFor (int quality) noexcept
{
    if (! prepared || quality <= 0)
        return nullptr;
    return quality == 1 ? &x4 : &x8;
}

} // namespace corvo
