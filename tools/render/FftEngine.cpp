/*
 * Choice index 0 reports no FFT; any other index reports the name RealFft gives its engine.
 */
#include "FftEngine.h"

#include "phase/RealFft.h"

namespace corvo::render
{

juce::String activeFftEngineName (int phaseMode)
{
    if (phaseMode == 0)
        return "none (no FIR mode active)";

    return phase::RealFft::engineName();
}

} // namespace corvo::render
