#include "PassiveAnalogue.h"
#include "PassiveSection.h"

#include <benchmark/benchmark.h>

namespace corvo::design
{
namespace
{
    /** A knob setting that moves every call, as it does while a knob is turned. */
    PassiveSettings movingSettings (int step)
    {
        PassiveSettings s;
        const auto knob = (step % 1000) * 0.01;
        s.lowBoost = knob;
        s.lowAtten = 10.0 - knob;
        s.highBoost = knob;
        s.bandwidth = 0.5 * knob;
        s.highAtten = 10.0 - knob;
        s.lowFreq = step % 4;
        s.highFreq = step % 7;
        s.attenSel = step % 3;
        return s;
    }

    /** The redesign the pipeline runs on a block in which a passive knob moved. */
    void designPassiveSectionWhileAKnobMoves (benchmark::State& state)
    {
        PassiveSection section;
        int step = 0;
        for (auto _ : state)
        {
            designPassiveSection (movingSettings (step++), 48000.0, section);
            benchmark::DoNotOptimize (section);
        }
    }
    BENCHMARK (designPassiveSectionWhileAKnobMoves);

    /** One point of the analogue form, as the FIR worker samples it on its frequency grid. */
    void passiveAnalogueResponsePerPoint (benchmark::State& state)
    {
        const auto model = passiveModel (movingSettings (537));
        double hz = 20.0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (passiveAnalogueResponse (model, hz));
            hz = hz < 20000.0 ? hz * 1.001 : 20.0;
        }
    }
    BENCHMARK (passiveAnalogueResponsePerPoint);

} // namespace
} // namespace corvo::design
