// Feeds arbitrary bytes to setStateInformation, as a host does with a stored project. Whatever
// the bytes, the processor must not crash or hang, every parameter must stay finite and inside its
// range, and what it saves next must hold each parameter exactly once with a finite value, so
// nothing a damaged block brings in survives into later saves. (That such a save loads back to the
// same bytes is a unit test over a table of hostile states; here it would halve the speed.)

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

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

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    // Our own save is trusted text, so the framework's reader may read it here.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (xml == nullptr || xml->getNumChildElements() != processor->getParameters().size())
        std::abort();

    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
        if (! ids.insert (child->getStringAttribute ("id")).second ||
            ! std::isfinite (child->getDoubleAttribute ("value")))
            std::abort();

    return 0;
}
