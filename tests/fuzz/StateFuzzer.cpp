// Feeds arbitrary bytes to setStateInformation, as a host does with a stored project. Whatever
// the bytes, the processor must not crash, and every parameter must stay inside its range.

#include "plugin/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>

namespace
{
CorvoEQAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Deliberately never destroyed: libFuzzer leaves through exit(), and static destructors of the
    // framework's shutdown list would run in the wrong order.
    new juce::ScopedJuceInitialiser_GUI();
    processor = new CorvoEQAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    processor->setStateInformation (data, (int) std::min<std::size_t> (size, 1u << 24));

    for (auto* p : processor->getParameters())
    {
        const auto v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }

    return 0;
}
