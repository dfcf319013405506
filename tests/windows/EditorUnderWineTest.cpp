// The Windows bundle's editor opened by a host under Wine, where no WebView2 runtime exists: the
// editor must open and close cleanly, twice, while audio keeps flowing through the plug-in.

#include "HostTestFixture.h"

#include <cmath>

namespace sorrel::hosttest
{
namespace
{
    /** A top-level window holding the hosted editor, as a host's plug-in window does. */
    class HostWindow : public juce::Component
    {
    public:
        explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
            : editor (std::move (editorToHold))
        {
            addAndMakeVisible (*editor);
            setBounds (20, 20, editor->getWidth(), editor->getHeight());
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }

        ~HostWindow() override { editor = nullptr; }

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** One block of a 1 kHz sine through the plug-in; the output's RMS level, or -1 when a sample is
        not finite. */
    double processSine (juce::AudioPluginInstance& instance, double sampleRate, double& phase)
    {
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
        for (int k = 0; k < blockSize; ++k)
        {
            const auto v = (float) (0.5 * std::sin (phase));
            phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
            buffer.setSample (0, k, v);
            buffer.setSample (1, k, v);
        }
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < blockSize; ++k)
            {
                const auto v = (double) buffer.getSample (c, k);
                if (! std::isfinite (v))
                    return -1.0;
                sum += v * v;
            }
        return std::sqrt (sum / (2.0 * blockSize));
    }
} // namespace

class EditorUnderWine : public HostedPluginTest
{
};

TEST_P (EditorUnderWine, OpensAndClosesWithoutARuntimeWhileAudioFlows)
{
    constexpr double sampleRate = 48000.0;
    plugin->prepare (sampleRate, 512);
    auto& instance = plugin->processor();
    double phase = 0.0;

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (testing::Message() << "opening " << round + 1);
        ASSERT_TRUE (instance.hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (editor->getWidth(), 780);
        EXPECT_GE (editor->getHeight(), 465);

        auto window = std::make_unique<HostWindow> (std::move (editor));
        // About two seconds of audio at 48 kHz with the message loop running between blocks: the
        // view's failure arrives through it, and the level of a 0.5 sine through flat settings stays.
        for (int block = 0; block < 190; ++block)
        {
            const auto level = processSine (instance, sampleRate, phase);
            ASSERT_NEAR (level, 0.5 / std::sqrt (2.0), 0.01) << "block " << block;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        window = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

SORREL_HOST_TEST_FOR_BOTH_FORMATS (EditorUnderWine);

} // namespace sorrel::hosttest
