#include "EqualiserScenarios.h"

#include "parameters/ParameterCatalogue.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <memory>

namespace corvo::realtime
{
namespace
{
    int numChoices (const juce::StringArray& list)
    {
        return list.size();
    }

    void setBand (AudioHost& host, int band, const char* suffix, float value)
    {
        host.set (bandParameterId (band, suffix), value);
    }

    void setKasBand (AudioHost& host, int band, const char* suffix, float value)
    {
        host.set (kasParameterId (band, suffix), value);
    }

    /** Every EQ band on, between them every type, slope, channel mode and texture, boosts and cuts,
        and every third band dynamic with a threshold the test signal crosses. */
    void switchEqBandsOn (AudioHost& host)
    {
        const auto types = numChoices (choiceLists::bandType());
        const auto slopes = numChoices (choiceLists::slope());
        const auto channels = numChoices (choiceLists::channel());
        const auto textures = numChoices (choiceLists::texture());

        for (auto n = 1; n <= NB; ++n)
        {
            setBand (host, n, "on", 1.0f);
            setBand (host, n, "type", static_cast<float> ((n - 1) % types));
            setBand (host, n, "slope", static_cast<float> ((7 * n) % slopes));
            setBand (host, n, "chan", static_cast<float> (n % channels));
            setBand (host, n, "color", static_cast<float> (n % textures));
            setBand (host, n, "gain",
                     n % 2 == 1 ? 3.0f + static_cast<float> (n % 9) : -2.0f - static_cast<float> (n % 7));
            setBand (host, n, "q", 0.4f + 0.5f * static_cast<float> (n % 6));
            setBand (host, n, "dynOn", n % 3 == 0 ? 1.0f : 0.0f);
            setBand (host, n, "dynThr", -36.0f);
            setBand (host, n, "dynRange", n % 2 == 1 ? -9.0f : 6.0f);
            setBand (host, n, "dynAtk", 2.0f);
            setBand (host, n, "dynRel", 60.0f);
        }
    }

    void switchEqBandsOff (AudioHost& host)
    {
        for (auto n = 1; n <= NB; ++n)
            setBand (host, n, "on", 0.0f);
    }

    /** Every saturation band on with every type and texture, fully wet, with de-emphasis. */
    void switchSaturationBandsOn (AudioHost& host)
    {
        const auto types = numChoices (choiceLists::bandType());
        const auto channels = numChoices (choiceLists::channel());
        const auto textures = numChoices (choiceLists::texture());

        for (auto n = 1; n <= NB; ++n)
        {
            setKasBand (host, n, "on", 1.0f);
            setKasBand (host, n, "type", static_cast<float> ((n + 3) % types));
            setKasBand (host, n, "color", static_cast<float> (n % textures));
            setKasBand (host, n, "chan", static_cast<float> ((n + 1) % channels));
            setKasBand (host, n, "gain", 2.0f + static_cast<float> (n % 11));
            setKasBand (host, n, "q", 0.5f + 0.3f * static_cast<float> (n % 8));
        }

        host.set ("satMix", 100.0f);
        host.set ("satMode", 2.0f);
        host.set ("deEmph", 1.0f);
    }

    /** The passive section with both boosts and cuts, and every output stage working. */
    void switchPassiveAndOutputStagesOn (AudioHost& host)
    {
        host.set ("pultec", 1.0f);
        host.set ("pultecUnity", 0.0f);
        host.set ("plLowFreq", 2.0f);
        host.set ("plLowBoost", 6.0f);
        host.set ("plLowAtten", 3.0f);
        host.set ("plHighFreq", 4.0f);
        host.set ("plHighBoost", 7.0f);
        host.set ("plHighQ", 3.0f);
        host.set ("plAttenSel", 0.0f);
        host.set ("plHighAtten", 4.0f);

        host.set ("airLevel", 60.0f);
        host.set ("airTone", 2.0f);
        host.set ("tilt", 3.0f);
        host.set ("autoGain", 1.0f);
        host.set ("output", -4.0f);
        host.set ("amount", 150.0f);
    }

    void switchEverythingOn (AudioHost& host)
    {
        switchEqBandsOn (host);
        switchSaturationBandsOn (host);
        switchPassiveAndOutputStagesOn (host);
    }

    /** Continuous values a user or host automation moves while playing. */
    void automate (AudioHost& host, int block)
    {
        const auto swing = static_cast<float> (block % 8) / 7.0f; // 0..1 and back to 0 every 8 blocks
        const auto band = block % NB + 1;

        setBand (host, band, "gain", -18.0f + 36.0f * swing);
        setBand (host, band, "freq", 20.0f * std::pow (1000.0f, swing));
        setBand (host, band, "q", 0.1f + 20.0f * swing);
        setBand (host, band, "dynThr", -60.0f * swing);
        setKasBand (host, band, "gain", 12.0f * swing);
        setKasBand (host, band, "freq", 20000.0f * std::pow (0.001f, swing));

        host.set ("tilt", -6.0f + 12.0f * swing);
        host.set ("output", -24.0f + 30.0f * swing);
        host.set ("amount", 200.0f * swing);
        host.set ("airLevel", 100.0f * swing);
        host.set ("satMix", 100.0f * (1.0f - swing));
        host.set ("plLowBoost", 10.0f * swing);
        host.set ("plHighAtten", 10.0f * (1.0f - swing));
    }

    /** Changes that alter what runs rather than how much: bands on and off, types, slopes (all of
        them on the two cut bands), channel modes, dynamics, the engine and the choice settings. */
    void changeStructure (AudioHost& host, int block)
    {
        const auto band = (5 * block) % NB + 1;
        const auto slopes = numChoices (choiceLists::slope());

        setBand (host, band, "on", block % 2 == 0 ? 0.0f : 1.0f);
        setBand (host, band, "type", static_cast<float> (block % numChoices (choiceLists::bandType())));
        setBand (host, band, "chan", static_cast<float> (block % numChoices (choiceLists::channel())));
        setBand (host, band, "dynOn", block % 3 == 0 ? 1.0f : 0.0f);
        setKasBand (host, band, "on", block % 2 == 0 ? 1.0f : 0.0f);
        setKasBand (host, band, "color", static_cast<float> (block % numChoices (choiceLists::texture())));

        // Bands 4 and 5 start as the low and high cut; walk them through every slope.
        setBand (host, 4, "slope", static_cast<float> (block % slopes));
        setBand (host, 5, "slope", static_cast<float> ((block + 5) % slopes));

        host.set ("engine", static_cast<float> ((block / 4) % numChoices (choiceLists::engine())));
        host.set ("satMode", static_cast<float> (block % numChoices (choiceLists::saturationDepth())));
        host.set ("airTone", static_cast<float> (block % numChoices (choiceLists::airTone())));
        host.set ("plLowFreq", static_cast<float> (block % numChoices (choiceLists::passiveLowFrequency())));
        host.set ("plHighFreq", static_cast<float> (block % numChoices (choiceLists::passiveHighFrequency())));
        host.set ("pultec", block % 5 == 4 ? 0.0f : 1.0f);
        host.set ("deEmph", block % 2 == 0 ? 1.0f : 0.0f);
    }

    /** Walks the phase mode and the saturation quality through every value from where the test put
        them, a few blocks apart, so each change lands between two guarded blocks. */
    void changePhaseModeAndQuality (AudioHost& host, int block)
    {
        if (block % 3 == 2)
            host.set ("phaseMode", static_cast<float> ((juce::roundToInt (host.get ("phaseMode")) + 1) %
                                                       numChoices (choiceLists::phaseMode())));

        if (block % 4 == 3)
            host.set ("satQuality", static_cast<float> ((juce::roundToInt (host.get ("satQuality")) + 1) %
                                                        numChoices (choiceLists::saturationQuality())));
    }

    /** An editor that polls every block while the user auditions one band after another (including
        "none" and an index out of range), then stops polling so the audition lapses. Its polls drain
        the analyzer feed now and then, as the editor's timer does, so the blocks push into a feed
        that is sometimes empty, sometimes part full and sometimes full. */
    void pollEditor (AudioHost& host, int block)
    {
        auto& processor = dynamic_cast<CorvoEQAudioProcessor&> (host.getProcessor());
        constexpr juce::uint32 lapsedPollMs = 2000; // longer than the processor waits for a poll
        static std::vector<float> post (4096), pre (4096);

        const auto now = juce::Time::getMillisecondCounter();
        if (block < 16 && block % 3 == 1)
            while (processor.pullAnalyzerSamples (post.data(), pre.data(), (int) post.size()) > 0)
            {
            }
        // Stepping by 5 through NB + 2 values visits "none" (-1), most bands and an index past the last;
        // after block 16 the requests have lapsed.
        processor.requestSolo ((5 * block) % (NB + 2) - 1, block < 16 ? now : now - lapsedPollMs);
    }

    /** Three saved states: as the test configured it, everything on, and a variation in another
        phase mode and quality. Restores land between blocks, twice in a row once, so the reset the
        restore asks for is always taken by a guarded block. */
    Scenario stateRestores()
    {
        struct States
        {
            juce::MemoryBlock configured, everythingOn, variation;
        };
        auto states = std::make_shared<States>();

        const auto configure = [states] (AudioHost& host)
        {
            states->configured = host.saveState();

            switchEverythingOn (host);
            automate (host, 3);
            changePhaseModeAndQuality (host, 2);
            changePhaseModeAndQuality (host, 3);
            states->variation = host.saveState();

            host.restoreState (states->configured);
            switchEverythingOn (host);
            states->everythingOn = host.saveState();
        };

        const auto betweenBlocks = [states] (AudioHost& host, int block)
        {
            switch (block)
            {
                case 2:
                case 13:
                    host.restoreState (states->variation);
                    break;
                case 4:
                case 17:
                    host.restoreState (states->everythingOn);
                    break;
                case 8:
                    host.restoreState (states->configured);
                    host.restoreState (states->variation);
                    break;
                case 11:
                    host.restoreState (states->configured);
                    break;
                default:
                    break;
            }
        };

        return { "StateRestores", configure, betweenBlocks };
    }
    /** Long enough for the FIR modes' engines to fill and convolve (73 blocks of 512 d samples in
        cut/boost mode), with a band moving every few blocks and the worker given time to publish,
        so kernels are taken over with crossfades inside guarded blocks. */
    void convolveWithKernelSwaps (AudioHost& host, int block)
    {
        if (block != 0)
        {
            automate (host, block);
            return;
        }

        constexpr int blocksToFill = 160;
        for (int i = 0; i < blocksToFill; ++i)
        {
            if (i % 8 == 0)
            {
                setBand (host, 1, "gain", i % 16 == 0 ? 6.0f : -3.0f);
                setBand (host, 2, "freq", 200.0f + 10.0f * static_cast<float> (i));
                host.letBackgroundWorkRun (3);
            }
            host.processBlock (host.getProcessor().getBlockSize());
        }
    }
} // namespace

const std::vector<Scenario>& equaliserScenarios()
{
    static const std::vector<Scenario> scenarios {
        { "Defaults", {}, {} },
        { "EqBands", switchEqBandsOn, {} },
        { "SaturationBands",
          [] (AudioHost& host)
          {
              host.set ("engine", 1.0f);
              switchSaturationBandsOn (host);
          },
          {} },
        { "PassiveAndOutputStages", switchPassiveAndOutputStagesOn, {} },
        { "EverythingOn", switchEverythingOn, {} },
        { "SwitchedOnWhilePlaying",
          {},
          [] (AudioHost& host, int block)
          {
              if (block == 2)
                  switchEverythingOn (host);
              if (block == 12)
                  switchEqBandsOff (host);
          } },
        { "Automation", switchEverythingOn, automate },
        { "StructureChanges", switchEverythingOn, changeStructure },
        { "BypassAndAutoGainToggling", switchEverythingOn,
          [] (AudioHost& host, int block)
          {
              host.set ("bypass", block % 4 < 2 ? 1.0f : 0.0f);
              host.set ("autoGain", block % 3 == 0 ? 0.0f : 1.0f);
          } },
        { "PhaseModeAndQualityChanges", switchEverythingOn, changePhaseModeAndQuality },
        stateRestores(),
        { "EditorAuditioning", switchEverythingOn, pollEditor },
        { "ConvolvingWithKernelSwaps",
          [] (AudioHost& host)
          {
              setBand (host, 1, "on", 1.0f);
              setBand (host, 2, "on", 1.0f);
              setBand (host, 2, "chan", 2.0f);
              setBand (host, 3, "on", 1.0f);
              setBand (host, 3, "dynRange", 6.0f);
              setBand (host, 3, "dynThr", -40.0f);
          },
          convolveWithKernelSwaps },
    };
    return scenarios;
}

} // namespace corvo::realtime
