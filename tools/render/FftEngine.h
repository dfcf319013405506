#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** The FFT implementation the processor's FIR stages run on in the given phase mode (the choice
    index of `phaseMode`), for the summary: a render must never hide which FFT produced it.

    The processor has no FIR stage yet, so nothing computes an FFT in any mode; the answer says so
    and, in a FIR mode, that the mode is not built yet. Update it together with the engine. */
juce::String activeFftEngineName (int phaseMode);

} // namespace corvo::render
