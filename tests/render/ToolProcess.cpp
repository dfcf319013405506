/*
 * Runs the built tool, the binary named by SORREL_RENDER_BINARY, as a child process through
 * posix_spawn inside a chosen working directory. runTool redirects standard output and error into
 * uniquely named temporary files, waits for the exit, then returns both texts with the exit code
 * and deletes the files. startTool sends standard output to /dev/null and standard error to a file
 * or /dev/null, and leaves the caller to call waitForTool, with or without a timeout. Both waits
 * report the exit status, 128 plus the signal number for a killed process, or -1 when waitpid
 * fails.
 */
#include "ToolProcess.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvo::render::test
{

namespace
{
    /** A file name no other test process uses: ctest runs tests in parallel processes. */
    juce::File captureFile (const char* stream)
    {
        // The process ID keeps parallel test processes apart; the atomic counter keeps calls
        // within one process apart, even from several threads.
        static std::atomic<int> counter { 0 };
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("sorrel-render-test-" + juce::String (getpid()) + "-" + juce::String (++counter) + "." +
                           stream);
    }

    pid_t spawn (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::File* out,
                 const juce::File* err)
    {
        // argv[0] is the binary's path; storage owns the strings for as long as argv points into
        // them.
        std::vector<std::string> storage { SORREL_RENDER_BINARY };
        for (const auto& argument : arguments)
            storage.push_back (argument.toStdString());

        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        // posix_spawn needs the argument list to end with a null pointer.
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child changes directory before it starts the tool, so the test process keeps its own
        // working directory.
        posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.getFullPathName().toRawUTF8());

        // With no file given the child inherits the test process's standard output; likewise for
        // standard error below.
        if (out != nullptr)
            posix_spawn_file_actions_addopen (&actions, 1, out->getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err != nullptr)
            posix_spawn_file_actions_addopen (&actions, 2, err->getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);

        pid_t process = 0;
        // The path in argv[0] is used as given, without a PATH search, and the child gets the test
        // process's environment; failure comes back as an error number.
        const auto failed = posix_spawn (&process, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);

        if (failed != 0)
            throw std::runtime_error ("cannot start " + storage[0]);

        return process;
    }
} // namespace

pid_t startTool (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::File& errorFile)
{
    const auto devNull = juce::File ("/dev/null");
    // A default-constructed File means no error file was asked for, so standard error is discarded
    // too.
    return spawn (arguments, workingDirectory, &devNull, errorFile == juce::File() ? &devNull : &errorFile);
}

int waitForTool (pid_t process, int timeoutMilliseconds)
{
    constexpr int pollMilliseconds = 5;

    // Polls every 5 ms without blocking, e.g. a 1000 ms timeout allows at most 200 polls; only the
    // sleeps are counted, not the time spent in waitpid.
    for (int waited = 0; waited < timeoutMilliseconds; waited += pollMilliseconds)
    {
        int status = 0;
        const auto done = waitpid (process, &status, WNOHANG);

        if (done == process)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (done < 0)
            return -1;

        juce::Thread::sleep (pollMilliseconds);
    }

    // The child is killed and then reaped with a blocking wait so it does not linger as a zombie,
    // and the caller gets stillRunning rather than an exit code.
    kill (process, SIGKILL);
    waitForTool (process);
    return stillRunning;
}

int waitForTool (pid_t process)
{
    int status = 0;
    if (waitpid (process, &status, 0) != process)
        return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    const auto out = captureFile ("stdout");
    const auto err = captureFile ("stderr");

    ToolResult result;
    // Waits without a time limit, so a tool that never exits blocks the test.
    result.exitCode = waitForTool (spawn (arguments, workingDirectory, &out, &err));
    result.out = out.loadFileAsString();
    result.err = err.loadFileAsString();
    // The capture files are read first and then deleted, so none remain in the temporary folder.
    out.deleteFile();
    err.deleteFile();
    return result;
}

} // namespace corvo::render::test
