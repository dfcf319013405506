/*
 * Runs a helper process and talks to it over a Unix socket pair. start spawns the child with its
 * end on descriptor 3 and starts an I/O thread. send queues encoded frames under queueMutex and
 * wakes that thread through a pipe. run polls the socket and the pipe, writes the queue and parses
 * incoming frames. Messages and the end of the connection reach the listener on the message thread
 * through an async update.
 */
#include "editor/web/HelperConnection.h"

#include "editor/web/OpeningTiming.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvo::web
{

namespace
{
    /** The descriptor on which the child finds its end of the socket. */
    constexpr int childSocketFd = 3;
    constexpr int readChunkBytes = 65536;
    /** How long a closing child may take before it is killed. */
    constexpr int exitGraceMs = 500;
    constexpr int threadStopTimeoutMs = 2000;

    juce::String errnoText (int error)
    {
        return juce::String (std::strerror (error));
    }
} // namespace

HelperConnection::HelperConnection (Listener& l) : juce::Thread ("Sorrel view I/O"), listener (l) {}

// The thread is stopped before the descriptors it polls are closed. Any queued update is cancelled
// so the listener is not called afterwards.
HelperConnection::~HelperConnection()
{
    signalThreadShouldExit();
    wake();
    stopThread (threadStopTimeoutMs);
    cancelPendingUpdate();

    if (socketFd >= 0)
        ::close (socketFd);
    for (auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);

    if (childPid > 0)
    {
        // The child leaves by itself once its socket closes; give it a moment, then make sure.
        for (int waited = 0; waited < exitGraceMs; waited += 10)
        {
            // Reaping here keeps the child from lingering as a zombie. After the grace period it
            // is killed and reaped with a blocking wait.
            if (::waitpid (childPid, nullptr, WNOHANG) == childPid)
                return;
            juce::Thread::sleep (10);
        }
        ::kill (childPid, SIGKILL);
        ::waitpid (childPid, nullptr, 0);
    }
}

bool HelperConnection::start (const juce::File& executable, juce::String& error)
{
    if (! executable.existsAsFile())
    {
        error = "the helper " + executable.getFullPathName() + " is missing";
        return false;
    }

    int fds[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
    {
        error = "no socket for the helper: " + errnoText (errno);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // dup2 clears close-on-exec on the copy, so only the child's end survives the exec.
    posix_spawn_file_actions_adddup2 (&actions, fds[1], childSocketFd);

    const auto path = executable.getFullPathName();
    openingtiming::mark ("helper spawning");
    char* argv[] = { const_cast<char*> (path.toRawUTF8()), nullptr };
    // posix_spawn returns its error number instead of setting errno, which is why `result` is the
    // value passed to errnoText.
    const auto result = ::posix_spawn (&childPid, path.toRawUTF8(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    // On failure, childPid is reset so the destructor waits for no process.
    if (result != 0)
    {
        ::close (fds[0]);
        childPid = 0;
        error = "the helper could not be started: " + errnoText (result);
        return false;
    }

    // A non-blocking socket keeps a send or recv after poll from stalling the thread; a partial
    // send removes only the bytes written.
    socketFd = fds[0];
    ::fcntl (socketFd, F_SETFL, ::fcntl (socketFd, F_GETFL) | O_NONBLOCK);
    startThread();
    return true;
}

void HelperConnection::send (const juce::var& message)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        if (gone)
            return;
        const auto frame = framing::encodeFrame (juce::JSON::toString (message, true));
        outgoing.append (frame.getData(), frame.getSize());
    }
    // While handleAsyncUpdate is calling the listener, wakes are held back. Replies sent from
    // those calls then share the single wake issued after all messages.
    if (! holdingWrites)
        wake();
}

void HelperConnection::wake()
{
    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
    }
}

// Only the first reason is kept. The queue is discarded, and the listener learns of it on the
// message thread.
void HelperConnection::reportGone (const juce::String& reason)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        if (gone)
            return;
        gone = true;
        goneReason = reason;
        outgoing.reset();
    }
    triggerAsyncUpdate();
}

juce::String HelperConnection::describeExit()
{
    // The socket closes an instant before the process is reaped; wait for that instant only.
    for (int waited = 0; waited < exitGraceMs; waited += 10)
    {
        int status = 0;
        if (::waitpid (childPid, &status, WNOHANG) == childPid)
        {
            childPid = 0;
            if (WIFSIGNALED (status))
                return "the helper process was killed by signal " + juce::String (WTERMSIG (status));
            return "the helper process exited with status " + juce::String (WEXITSTATUS (status));
        }
        juce::Thread::sleep (10);
    }
    return "the helper process closed its connection";
}

void HelperConnection::run()
{
    std::vector<char> buffer ((size_t) readChunkBytes);

    while (! threadShouldExit())
    {
        bool wantWrite = false;
        {
            const std::lock_guard<std::mutex> lock (queueMutex);
            wantWrite = outgoing.getSize() > 0;
            // A backlog above maximumBacklogBytes means the helper has stopped reading. The child
            // is killed and the loop ends; the report is made after the loop.
            if (outgoing.getSize() > maximumBacklogBytes)
            {
                outgoing.reset();
                gone = true;
                goneReason = "the helper process stopped answering";
                ::kill (childPid, SIGKILL);
            }
            if (gone)
                break;
        }

        // POLLOUT is requested only while bytes are queued, since a writable socket would
        // otherwise make poll return at once. The pipe wakes the blocked poll for new data or
        // shutdown.
        pollfd fds[2] = { { socketFd, (short) (POLLIN | (wantWrite ? POLLOUT : 0)), 0 }, { wakePipe[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            reportGone ("waiting for the helper failed: " + errnoText (errno));
            break;
        }

        if ((fds[1].revents & POLLIN) != 0)
        {
            char drain[64];
            [[maybe_unused]] const auto n = ::read (wakePipe[0], drain, sizeof (drain));
        }

        if ((fds[0].revents & POLLOUT) != 0)
        {
            const std::lock_guard<std::mutex> lock (queueMutex);
            const auto written = ::send (socketFd, outgoing.getData(), outgoing.getSize(), MSG_NOSIGNAL);
            if (written > 0)
                outgoing.removeSection (0, (size_t) written);
        }

        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        {
            const auto received = ::recv (socketFd, buffer.data(), buffer.size(), 0);
            // A result of 0 means the helper closed its end; EAGAIN or EINTR only mean nothing was
            // read this time.
            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            {
                reportGone (describeExit());
                break;
            }
            if (received > 0)
            {
                if (! reader.append (buffer.data(), (size_t) received))
                {
                    reportGone ("the helper sent a broken message");
                    break;
                }
                std::vector<juce::var> parsed;
                // Every whole frame is parsed now, outside the lock, and a partial frame waits for
                // the next read; only the handoff takes the lock.
                while (auto frame = reader.nextFrame())
                    parsed.push_back (juce::JSON::parse (*frame));

                if (! parsed.empty())
                {
                    const std::lock_guard<std::mutex> lock (queueMutex);
                    for (auto& message : parsed)
                        incoming.push_back (std::move (message));
                }
                triggerAsyncUpdate();
            }
        }
    }

    // A hang found above is reported from here, outside the lock.
    if (gone)
        triggerAsyncUpdate();
}

void HelperConnection::handleAsyncUpdate()
{
    std::vector<juce::var> messages;
    juce::String reason;
    bool nowGone = false;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        messages.swap (incoming);
        nowGone = gone && ! goneReported;
        if (nowGone)
        {
            goneReported = true;
            reason = goneReason;
        }
    }

    // Messages are delivered before the gone notice, so the listener sees the helper's last
    // messages first.
    holdingWrites = true;
    for (const auto& message : messages)
        listener.helperMessage (message);
    holdingWrites = false;
    if (! messages.empty())
        wake();

    if (nowGone)
        listener.helperGone (reason);
}

} // namespace corvo::web
