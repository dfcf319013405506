/*
 * Turns SIGINT and SIGTERM into either a stop flag for a running block loop or an immediate exit.
 * startInterruptWatcher blocks both signals and hands them to a detached thread that waits for
 * them with sigwait. A live CooperativeInterrupts scope decides which path a signal takes. The
 * immediate path deletes the registered files under the same mutex that temporaryFiles::lock
 * returns, so a file operation done under that lock finishes together with its registry update
 * before the exit.
 */
#include "Interrupts.h"

#include "ExitCodes.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace corvo::render
{

namespace
{
    std::mutex registryMutex;
    juce::Array<juce::File> registered; // guarded by registryMutex
    std::atomic<bool> requested { false };
    // Counts the live CooperativeInterrupts scopes, so nested scopes keep the cooperative path
    // until the outermost one ends.
    std::atomic<int> cooperativeDepth { 0 };

    sigset_t interruptSignals()
    {
        sigset_t set;
        sigemptyset (&set);
        sigaddset (&set, SIGINT);
        sigaddset (&set, SIGTERM);
        return set;
    }

    [[noreturn]] void exitNow()
    {
        // The lock is held until _exit. Taking it waits for any thread holding
        // temporaryFiles::lock, so the registry matches the files on disk when they are deleted.
        const std::lock_guard<std::mutex> held (registryMutex);

        for (const auto& file : registered)
            ::unlink (file.getFullPathName().toRawUTF8());

        std::fputs ("\nsorrel-render: interrupted; nothing was written\n", stderr);
        std::fflush (stderr);
        ::_exit (toExitStatus (ExitCode::interrupted));
    }

    void watch (sigset_t set)
    {
        for (;;)
        {
            int signal = 0;

            // A failed wait is retried rather than treated as an interrupt.
            if (sigwait (&set, &signal) != 0)
                continue;

            // exchange returns the old flag, so only the first interrupt inside a scope is
            // absorbed. The flag is never reset, so every later interrupt exits at once, inside a
            // scope or not.
            if (cooperativeDepth.load() > 0 && ! requested.exchange (true))
                continue;

            exitNow();
        }
    }
} // namespace

void startInterruptWatcher()
{
    const auto set = interruptSignals();
    // The mask applies to the calling thread and is inherited by threads created afterwards, the
    // watcher included, so its sigwait is what receives the signals.
    pthread_sigmask (SIG_BLOCK, &set, nullptr);
    std::thread (watch, set).detach();
}

const std::atomic<bool>& interruptRequested()
{
    return requested;
}

CooperativeInterrupts::CooperativeInterrupts()
{
    cooperativeDepth.fetch_add (1);
}

CooperativeInterrupts::~CooperativeInterrupts()
{
    cooperativeDepth.fetch_sub (1);
}

namespace temporaryFiles
{
    std::unique_lock<std::mutex> lock()
    {
        return std::unique_lock<std::mutex> (registryMutex);
    }

    void add (const juce::File& file)
    {
        registered.addIfNotAlreadyThere (file);
    }

    void remove (const juce::File& file)
    {
        registered.removeFirstMatchingValue (file);
    }
} // namespace temporaryFiles

} // namespace corvo::render
