#pragma once

#include "phase/PhaseEngines.h"

namespace corvo::phase
{

/** What tests may do to the FIR hand-over that no caller of PhaseEngines can: PhaseEngines names this
    its friend. */
struct PhaseEnginesTestAccess
{
    /** Clears the two hand-over flags and nothing else, as an invalidation on the audio thread leaves
        them when it lands while the worker publishes. */
    static void clearHandOverFlags (PhaseEngines& engines) noexcept
    {
        engines.kernelsReady.store (false);
        engines.gainsValid.store (false);
    }
};

} // namespace corvo::phase
