#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvo::realtime
{

/** A thread that stands in for a host's audio thread: it runs one job at a time, on request, and
    nothing else. Keeping processBlock off the message thread matters because the processor may do
    different things on the message thread (a state restore updates the latency directly there).

    Threading: run() is called from one controlling thread, which waits until the job has finished;
    the hand-over itself locks, but always outside the job, so a guard inside the job never sees it.
*/
class AudioThread
{
public:
    /** Starts the thread, which waits for its first job. */
    AudioThread();

    /** Lets the thread finish and joins it. */
    ~AudioThread();

    /** Runs `job` on the audio thread and returns once it has finished. */
    void run (const std::function<void()>& job);

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    void loop();

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* pending = nullptr;
    bool finished = false;
    bool quit = false;
    std::thread thread;
};

} // namespace corvo::realtime
