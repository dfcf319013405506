#pragma once

#include "editor/web/HelperProtocol.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace corvo::web
{

/** The editor's side of the frames it exchanges with its view helper (see HelperProtocol.h). */
namespace framing
{
    using helperprotocol::maximumFrameBytes;

    /** The frame carrying `json`. */
    juce::MemoryBlock encodeFrame (const juce::String& json);

    /** Collects bytes as they arrive and hands out whole frames.

        Threading: one thread at a time.
    */
    class FrameReader
    {
    public:
        /** Adds received bytes. Returns false when the stream is broken (a frame announced above
            the maximum size); the reader then stays broken. */
        bool append (const void* data, size_t numBytes);

        /** The next whole frame's text, if one has arrived. */
        std::optional<juce::String> nextFrame();

        bool isBroken() const noexcept { return broken; }

    private:
        juce::MemoryBlock pending;
        size_t readOffset = 0;
        bool broken = false;
    };
} // namespace framing

} // namespace corvo::web
