// Feeds arbitrary bytes to setStateInformation, as a host does with a stored project. Whatever
// the bytes, the processor must not crash or hang, every parameter must stay finite and inside its
// range, and the tree it saves next must hold each parameter exactly once with a finite value, so
// nothing a damaged block brings in survives into later saves. The tree is checked as it stands
// rather than through the saved text: writing and reparsing 527 entries would take most of the time
// of each input. (That a save loads back to the same bytes is a unit test over a table of hostile
// states.) The FIR worker is stopped, so no design in the background changes a run's coverage.

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace
{
juce::ScopedJuceInitialiser_GUI* initialiser = nullptr;
CorvoEQAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Deliberately never destroyed: libFuzzer leaves through exit(), and static destructors of the
    // framework's shutdown list would run in the wrong order. Held in a global, so LeakSanitizer
    // counts it as still in use rather than lost.
    initialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new CorvoEQAudioProcessor();
    processor->stopBackgroundWork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The framework collects its pool of strings (the tree's property names and values) whenever
    // 30 s have passed since the last collection; collected here before every input instead, that
    // clock never decides what an input covers, so a run's statistics repeat exactly.
    juce::StringPool::getGlobalPool().garbageCollect();

    processor->setStateInformation (data, (int) std::min<std::size_t> (size, 1u << 24));

    for (auto* p : processor->getParameters())
    {
        const auto v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }

    const auto state = processor->getParameterTree().copyState();
    if (state.getNumChildren() != processor->getParameters().size())
        std::abort();

    std::set<juce::String> ids;
    for (const auto& child : state)
    {
        const auto* value = child.getPropertyPointer ("value");
        if (! ids.insert (child.getProperty ("id").toString()).second || value == nullptr ||
            ! std::isfinite ((double) *value))
            std::abort();
    }

    return 0;
}
