#pragma once

namespace corvo
{

/** Band types whose gain is a level the user sets (bells, shelves, tilts and the composite shapes):
    bit t of this mask is set for gain type t. Codes 3 (Low Cut), 4 (High Cut), 5 (Notch), 9 (Allpass),
    16 (Brit HP) and 20 (Band Pass) have no gain to scale, fade or move dynamically. */
constexpr unsigned int gainTypeMask = 0xEFDC7u;

/** True for a band type whose gain the global amount scales, whose switching fades and which may be
    dynamic. Codes outside 0 to 19 are not gain types. */
constexpr bool isGainType (int type) noexcept
{
    return type >= 0 && type < 20 && ((gainTypeMask >> type) & 1u) != 0;
}

} // namespace corvo
