#pragma once

namespace corvo
{

/** The editor window's size rules: a fixed aspect ratio, limits that follow it, and the taller
    layout while the passive section's panel is open. Pure functions, so the page's requests can be
    checked without a window. */
namespace editorsizing
{
    constexpr int defaultWidth = 1040;
    constexpr int closedHeight = 620;
    constexpr int openHeight = 775;
    constexpr int minimumWidth = 780;
    constexpr int maximumWidth = 2080;
    constexpr double defaultRatio = (double) defaultWidth / closedHeight;

    struct Size
    {
        int width;
        int height;
        bool operator== (const Size& other) const noexcept { return width == other.width && height == other.height; }
    };

    struct Limits
    {
        double aspectRatio;
        Size minimum;
        Size maximum;
    };

    /** The aspect ratio and limits with the passive panel open or closed: widths 780 to 2080 and
        the heights those widths give at the ratio, truncated. */
    Limits limitsFor (bool pultecOpen) noexcept;

    /** The size after the page asks for a new width: rounded half away from zero, clamped to the
        width limits, the height following the ratio (the default ratio when `aspectRatio` is not
        positive). */
    Size sizeForWidth (double requestedWidth, double aspectRatio) noexcept;

    /** The size after the passive panel opens or closes at `currentWidth`: the width stays. */
    Size sizeForPultec (bool pultecOpen, int currentWidth) noexcept;
} // namespace editorsizing

} // namespace corvo
