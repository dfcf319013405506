// Saving and restoring the settings block: the parameter tree as XML inside the framework's binary
// wrapper. See StateFile.h for the format rules and the migrations of older layouts.

#include "plugin/PluginProcessor.h"
#include "plugin/StateFile.h"

void CorvoEQAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState(); // takes the tree's lock while flushing and copying

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void CorvoEQAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = corvo::readStateBlock (data, sizeInBytes))
        restoreStateFromXml (*xml);
}

bool CorvoEQAudioProcessor::restoreStateFromXml (const juce::XmlElement& element)
{
    const auto migrated = corvo::migrateStateElement (element, parameterDefaults);
    if (migrated == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*migrated);
    if (! tree.isValid())
        return false;

    const auto suspendedHere = ! isSuspended();
    if (suspendedHere)
        suspendProcessing (true);

    parameters.replaceState (tree); // takes the tree's lock
    resetRequested.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread())
        timerCallback();
    else
        triggerAsyncUpdate();

    if (suspendedHere)
        suspendProcessing (false);

    return true;
}
