#pragma once

#include "design/BandTypes.h"

namespace corvo
{

/** True for a band type whose gain the global amount scales, whose switching fades and which may be
    dynamic (see design::hasGain, where the classes of band types live). */
constexpr bool isGainType (int type) noexcept
{
    return design::hasGain (type);
}

} // namespace corvo
