#include "FftEngine.h"

namespace corvo::render
{

juce::String activeFftEngineName (int phaseMode)
{
    if (phaseMode == 0)
        return "none (no FIR mode active)";

    return "none (the FIR engines of this phase mode are not built yet)";
}

} // namespace corvo::render
