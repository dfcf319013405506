#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace corvo::render::test
{

/** What a run of the sorrel-render executable produced. */
struct ToolResult
{
    int exitCode = -1; ///< the exit status, or 128 + signal when it was killed
    juce::String out; ///< stdout
    juce::String err; ///< stderr
};

/** Runs the built sorrel-render with `arguments` in `workingDirectory` and waits for it. stdout and
    stderr are collected through files outside the working directory, so tests can check that the
    tool leaves nothing behind there. */
ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory);

/** Starts sorrel-render without waiting; finish with waitForTool. Its stderr goes to `errorFile`
    when one is given. */
pid_t startTool (const juce::StringArray& arguments, const juce::File& workingDirectory,
                 const juce::File& errorFile = {});

/** Waits for a process from startTool and returns its exit status (128 + signal when killed). */
int waitForTool (pid_t process);

/** What waitForTool (process, timeout) returns for a process that had to be killed. */
constexpr int stillRunning = -2;

/** Waits at most `timeoutMilliseconds` for a process from startTool and returns its exit status;
    a process still running then is killed and stillRunning returned. */
int waitForTool (pid_t process, int timeoutMilliseconds);

} // namespace corvo::render::test
