/*
 * Frames JSON text for the helper link as a length prefix followed by its UTF-8 bytes. On the
 * receiving side, append buffers incoming bytes and compacts what was consumed. nextFrame hands
 * out one whole frame at a time by advancing a read offset. A length above the maximum breaks the
 * reader for good.
 */
#include "editor/web/Framing.h"

namespace corvo::web::framing
{

juce::MemoryBlock encodeFrame (const juce::String& json)
{
    const auto utf8 = json.toRawUTF8();
    // The prefix counts UTF-8 bytes, not characters, so "é" adds 2.
    const auto length = (juce::uint32) json.getNumBytesAsUTF8();
    unsigned char header[helperprotocol::lengthBytes];
    helperprotocol::encodeLength (length, header);
    juce::MemoryBlock frame (header, sizeof (header));
    frame.append (utf8, length);
    return frame;
}

bool FrameReader::append (const void* data, size_t numBytes)
{
    if (broken)
        return false;

    // Drop what was consumed before growing the buffer again.
    if (readOffset > 0)
    {
        pending.removeSection (0, readOffset);
        readOffset = 0;
    }
    pending.append (data, numBytes);

    if (pending.getSize() >= helperprotocol::lengthBytes)
    {
        // Only the frame at the start of the buffer is checked here; later frames in the same
        // chunk are checked when nextFrame reaches them.
        const auto length = helperprotocol::decodeLength (static_cast<const unsigned char*> (pending.getData()));
        if (length > maximumFrameBytes)
            broken = true;
    }
    return ! broken;
}

std::optional<juce::String> FrameReader::nextFrame()
{
    constexpr auto prefix = helperprotocol::lengthBytes;
    if (broken || pending.getSize() - readOffset < prefix)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (pending.getData()) + readOffset;
    const auto length = helperprotocol::decodeLength (bytes);
    if (length > maximumFrameBytes)
    {
        broken = true;
        return std::nullopt;
    }
    if (pending.getSize() - readOffset - prefix < length)
        return std::nullopt;

    auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + prefix), (int) length);
    readOffset += prefix + length;
    return text;
}

} // namespace corvo::web::framing
