#pragma once

namespace corvo
{

/** Phase modes, by their choice index (the `phaseMode` parameter). What each mode costs in latency and
    kernel length is the phase engines' table (phase/PhaseMode.h). */
enum class PhaseMode
{
    zeroLatency = 0,
    naturalPhase = 1,
    linearPhase = 2,
    cutBoost = 3
};

} // namespace corvo
