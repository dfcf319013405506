#include "editor/web/Framing.h"

namespace corvo::web::framing
{

juce::MemoryBlock encodeFrame (const juce::String& json)
{
    const auto utf8 = json.toRawUTF8();
    const auto length = (juce::uint32) json.getNumBytesAsUTF8();
    const juce::uint8 header[4] = { (juce::uint8) (length & 0xff), (juce::uint8) ((length >> 8) & 0xff),
                                    (juce::uint8) ((length >> 16) & 0xff), (juce::uint8) ((length >> 24) & 0xff) };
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

    if (pending.getSize() >= 4)
    {
        const auto* bytes = static_cast<const juce::uint8*> (pending.getData());
        const auto length = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
                            ((juce::uint32) bytes[3] << 24);
        if (length > maximumFrameBytes)
            broken = true;
    }
    return ! broken;
}

std::optional<juce::String> FrameReader::nextFrame()
{
    if (broken || pending.getSize() - readOffset < 4)
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (pending.getData()) + readOffset;
    const auto length = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) |
                        ((juce::uint32) bytes[3] << 24);
    if (length > maximumFrameBytes)
    {
        broken = true;
        return std::nullopt;
    }
    if (pending.getSize() - readOffset - 4 < length)
        return std::nullopt;

    auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 4), (int) length);
    readOffset += 4 + length;
    return text;
}

} // namespace corvo::web::framing
