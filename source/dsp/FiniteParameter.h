#pragma once

#include "parameters/ParameterPointers.h"

#include <cmath>

namespace corvo
{

/** A continuous parameter's raw value, or `fallback` (its default) when the value is not finite, so a
    corrupt value can never reach a smoother or a design. */
inline float readFinite (RawParameter p, float fallback) noexcept
{
    const auto v = readValue (p);
    return std::isfinite (v) ? v : fallback;
}

} // namespace corvo
