#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace corvo::render
{

/** How sorrel-render answers SIGINT and SIGTERM.

    While a block loop runs (a CooperativeInterrupts scope is alive), the first interrupt only sets
    interruptRequested(): the loop stops at the next block boundary, the temporary files are removed
    by their owners and the tool exits with ExitCode::interrupted. Any other interrupt (a second
    one, or one that arrives while the tool reads a state, prepares, writes or waits on a file) ends
    the process at once: every registered temporary file is removed, stderr says so and the exit
    status is the same, so nothing the tool is busy with can make it ignore the user.

    Threading: startInterruptWatcher() runs on the main thread before any other thread exists. It
    blocks both signals there, so every thread started later inherits the block, and one watcher
    thread takes them with sigwait. The watcher is an ordinary thread, not a signal handler, so it
    shares the registry of temporary files with the others through a mutex. */
void startInterruptWatcher();

/** Set by the first interrupt that arrives inside a CooperativeInterrupts scope. */
const std::atomic<bool>& interruptRequested();

/** Marks a block loop, which checks interruptRequested() between blocks. */
class CooperativeInterrupts
{
public:
    CooperativeInterrupts();
    ~CooperativeInterrupts();

    CooperativeInterrupts (const CooperativeInterrupts&) = delete;
    CooperativeInterrupts& operator= (const CooperativeInterrupts&) = delete;
};

/** The temporary files an immediate exit removes. Hold lock() while creating, renaming or deleting
    a registered file, so the exit never happens between the file operation and the registry's
    update. */
namespace temporaryFiles
{
    [[nodiscard]] std::unique_lock<std::mutex> lock();

    /** Adds a file (call with lock() held). */
    void add (const juce::File& file);

    /** Forgets a file that was renamed or deleted (call with lock() held). */
    void remove (const juce::File& file);
} // namespace temporaryFiles

} // namespace corvo::render
