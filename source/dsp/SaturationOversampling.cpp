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
} // namespace

std::unique_ptr<juce::dsp::Oversampling<float>> SaturationOversampling::makeChain (int numStages)
{
    using OS = juce::dsp::Oversampling<float>;
    auto os = std::make_unique<OS> ((size_t) numChannels);

    for (int n = 0; n < numStages; ++n)
    {
        const auto first = n == 0;
        os->addOversamplingStage (OS::filterHalfBandFIREquiripple, first ? firstTransitionUp : laterTransitionUp,
                                  stopBandUpDb + stopBandStepDb * (float) n,
                                  first ? firstTransitionDown : laterTransitionDown,
                                  stopBandDownDb + stopBandStepDb * (float) n);
    }

    os->setUsingIntegerLatency (true);
    return os;
}

void SaturationOversampling::prepare (int maximumBlockSize)
{
    x4 = makeChain (2);
    x8 = makeChain (3);
    x4->initProcessing ((size_t) maximumBlockSize);
    x8->initProcessing ((size_t) maximumBlockSize);

    latency = { 0, (int) std::ceil (x4->getLatencyInSamples()), (int) std::ceil (x8->getLatencyInSamples()) };
}

void SaturationOversampling::reset() noexcept
{
    if (x4 != nullptr)
        x4->reset();
    if (x8 != nullptr)
        x8->reset();
}

juce::dsp::Oversampling<float>* SaturationOversampling::chainFor (int quality) noexcept
{
    if (quality == 1)
        return x4.get();
    if (quality >= 2)
        return x8.get();
    return nullptr;
}

} // namespace corvo
