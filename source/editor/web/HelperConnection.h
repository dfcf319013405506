#pragma once

#include "editor/web/Framing.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <sys/types.h>

namespace corvo::web
{

/** A child process started with exec (posix_spawn), talking length-prefixed JSON frames over a
    socket pair that it finds on file descriptor 3. The child exits when the socket closes, so the
    host never waits on it: destroying the connection closes the socket, gives the child a moment to
    leave and then kills it.

    An I/O thread does all reading and writing, so a child that stops reading never blocks the
    message thread; what it has not taken yet waits in memory, up to a limit past which the child
    counts as hung.

    Threading: construction, start, send and destruction on the message thread; the listener is
    called on the message thread; the I/O thread touches only the socket, the frame reader and the
    two queues (under a mutex).
*/
class HelperConnection : private juce::Thread, private juce::AsyncUpdater
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** A frame from the child, parsed. */
        virtual void helperMessage (const juce::var& message) = 0;
        /** The child is gone or unusable; no more messages follow. */
        virtual void helperGone (const juce::String& reason) = 0;
    };

    /** Bytes the child may leave unread before it counts as hung. */
    static constexpr size_t maximumBacklogBytes = 64u * 1024u * 1024u;

    explicit HelperConnection (Listener& listener);
    ~HelperConnection() override;

    /** Starts `executable`; false (with the reason in `error`) when it cannot be started. */
    bool start (const juce::File& executable, juce::String& error);

    /** Queues one message for the child. Messages sent while the listener handles a batch of the
        child's messages go out together once the batch is done: the answers to a burst of requests
        reach the child in one piece, which it can act on at once. */
    void send (const juce::var& message);

    /** The child's process id (0 before start). */
    pid_t getProcessId() const noexcept { return childPid; }

private:
    void run() override;
    void handleAsyncUpdate() override;
    void reportGone (const juce::String& reason);
    juce::String describeExit();
    void wake();

    Listener& listener;
    pid_t childPid = 0;
    int socketFd = -1;
    int wakePipe[2] = { -1, -1 };

    std::mutex queueMutex;
    juce::MemoryBlock outgoing;
    std::vector<juce::var> incoming;
    juce::String goneReason;
    bool gone = false;
    bool goneReported = false;
    /** Set while the listener handles a batch (message thread only). */
    bool holdingWrites = false;

    framing::FrameReader reader;
};

} // namespace corvo::web
