#pragma once

namespace corvo::phase
{

/** What a convolution engine may take its cleared delay lines to stand for after a reset.

    `silent`: the whole signal path starts afresh (prepare, a host reset, a restored state): the
    latency-aligned input restarts from silence too, so zeros are the true history and the engine's
    output counts as convolved from the first sample on.

    `unknown`: the engine alone restarts while the signal carries on (a phase-mode change): the zeros
    stand for audio that was really there, so the output counts as convolved only once a kernel's
    length of real input has been taken in. */
enum class PastSignal
{
    silent,
    unknown
};

} // namespace corvo::phase
