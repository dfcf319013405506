#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** The FFT implementation the processor's FIR stages run on in the given phase mode (the choice
    index of `phaseMode`), for the summary: a render must never hide which FFT produced it.

    "Zero Latency" runs no FFT; the FIR modes run the engines' FFT, named as the library reports it
    ("FFTW 3.3.10 (single precision)"). */
juce::String activeFftEngineName (int phaseMode);

} // namespace corvo::render
