// The processor without an editor, for sorrel-render and the tests of the signal path: hosts
// asking for one are told there is none.

#include "plugin/PluginProcessor.h"

bool CorvoEQAudioProcessor::hasEditor() const
{
    return false;
}

juce::AudioProcessorEditor* CorvoEQAudioProcessor::createEditor()
{
    return nullptr;
}
