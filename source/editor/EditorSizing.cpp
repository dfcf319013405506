/*
 * Computes window sizes from a fixed width range, with the height set by the aspect ratio of the
 * panel state.
 */
#include "editor/EditorSizing.h"

#include <algorithm>
#include <cmath>

namespace corvo::editorsizing
{

namespace
{
    int roundHalfAway (double x) noexcept
    {
        return (int) std::round (x);
    }
} // namespace

Limits limitsFor (bool pultecOpen) noexcept
{
    const auto ratio = std::max (0.0, (double) defaultWidth / (pultecOpen ? openHeight : closedHeight));
    // Closed, 1040 / 620 gives heights 465 to 1240; open, 1040 / 775 gives 581 (581.25 truncated)
    // to 1550.
    return { ratio, { minimumWidth, (int) (minimumWidth / ratio) }, { maximumWidth, (int) (maximumWidth / ratio) } };
}

Size sizeForWidth (double requestedWidth, double aspectRatio) noexcept
{
    // A non-finite request (text that converted to nothing) counts as 0 and lands on the minimum.
    const auto w = std::isfinite (requestedWidth) ? requestedWidth : 0.0;
    // Clamping to a billion before rounding keeps the int conversion in range.
    const auto width = (int) std::clamp ((double) roundHalfAway (std::clamp (w, -1.0e9, 1.0e9)), (double) minimumWidth,
                                         (double) maximumWidth);
    const auto ratio = aspectRatio > 0.0 ? aspectRatio : defaultRatio;
    // A request for 1000 at the closed ratio gives 1000 by 596 (596.15 rounded).
    return { width, roundHalfAway (width / ratio) };
}

Size sizeForPultec (bool pultecOpen, int currentWidth) noexcept
{
    const auto ratio = limitsFor (pultecOpen).aspectRatio;
    return { currentWidth, roundHalfAway (currentWidth / ratio) };
}

} // namespace corvo::editorsizing
