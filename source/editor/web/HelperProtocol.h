#pragma once

// The protocol between the editor and its view helper (sorrel-webview), shared by both sides. It has
// no framework and no toolkit in it: the editor reads and writes JSON with JUCE, the helper with
// json-glib.
//
// The stream is a sequence of frames: a 32-bit little-endian byte count, then that many bytes of
// UTF-8 JSON, one object per frame. Every object has a "type" naming its kind; the other members
// each kind carries are listed in messageKinds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvo::web::helperprotocol
{

/** Bytes of the length prefix. */
constexpr std::size_t lengthBytes = 4;

/** Frames above this size are refused: a peer that sends one is broken. */
constexpr std::uint32_t maximumFrameBytes = 64u * 1024u * 1024u;

/** Writes `length` as the frame's prefix. */
inline void encodeLength (std::uint32_t length, unsigned char* prefix) noexcept
{
    for (std::size_t i = 0; i < lengthBytes; ++i)
        prefix[i] = (unsigned char) ((length >> (8 * i)) & 0xffu);
}

/** Reads a frame's prefix. */
inline std::uint32_t decodeLength (const unsigned char* prefix) noexcept
{
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i)
        length |= (std::uint32_t) prefix[i] << (8 * i);
    return length;
}

/** Member names. */
namespace field
{
    inline constexpr char type[] = "type";
    inline constexpr char userScript[] = "userScript"; // init: the backend script injected at document start
    inline constexpr char dataDir[] = "dataDir"; // init: the website-data folder
    inline constexpr char cacheDir[] = "cacheDir"; // init: the cache folder
    inline constexpr char url[] = "url"; // navigate
    inline constexpr char script[] = "script"; // evaluate
    inline constexpr char id[] = "id"; // resource, both ways: the request's number
    inline constexpr char path[] = "path"; // resource request: the path under the backend root
    inline constexpr char found[] = "found"; // resource answer
    inline constexpr char mime[] = "mime"; // resource answer
    inline constexpr char data[] = "data"; // resource answer: the bytes in Base64
    inline constexpr char plug[] = "plug"; // ready: the GtkPlug's X window id
    inline constexpr char text[] = "text"; // message: what the page posted
    inline constexpr char reason[] = "reason"; // failed
} // namespace field

/** Message kinds ("type"). */
namespace kind
{
    // From the editor.
    inline constexpr char init[] = "init";
    inline constexpr char navigate[] = "navigate";
    inline constexpr char evaluate[] = "evaluate";
    inline constexpr char resource[] = "resource"; // the editor's answer, and the helper's request
    // From the helper.
    inline constexpr char ready[] = "ready";
    inline constexpr char message[] = "message";
    inline constexpr char loaded[] = "loaded";
    inline constexpr char failed[] = "failed";
} // namespace kind

/** Which side sends a kind. */
enum class Sender
{
    editor,
    helper
};

/** One kind of message as a sender writes it: its type and the members it carries (unused slots
    are null). */
struct MessageKind
{
    const char* type;
    Sender sender;
    std::array<const char*, 4> members;
};

/** Every message either side sends. */
inline constexpr MessageKind messageKinds[] = {
    { kind::init, Sender::editor, { field::userScript, field::dataDir, field::cacheDir, nullptr } },
    { kind::navigate, Sender::editor, { field::url, nullptr, nullptr, nullptr } },
    { kind::evaluate, Sender::editor, { field::script, nullptr, nullptr, nullptr } },
    { kind::resource, Sender::editor, { field::id, field::found, field::mime, field::data } },
    { kind::ready, Sender::helper, { field::plug, nullptr, nullptr, nullptr } },
    { kind::message, Sender::helper, { field::text, nullptr, nullptr, nullptr } },
    { kind::loaded, Sender::helper, { nullptr, nullptr, nullptr, nullptr } },
    { kind::resource, Sender::helper, { field::id, field::path, nullptr, nullptr } },
    { kind::failed, Sender::helper, { field::reason, nullptr, nullptr, nullptr } },
};

/** True when `type` names kind `k`. */
inline bool is (const char* type, const char* k) noexcept
{
    return type != nullptr && std::strcmp (type, k) == 0;
}

} // namespace corvo::web::helperprotocol
