// The processor's editor, for the builds that have one (the plug-ins, the editor's tests). The
// processor library leaves these two members to whichever entry its user links, so a build without
// the editor carries no web layer, page or window-system code.

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

bool CorvoEQAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* CorvoEQAudioProcessor::createEditor()
{
    return new CorvoEQAudioProcessorEditor (*this);
}
