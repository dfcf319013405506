/*
 * Hands one job at a time from a controlling thread to a dedicated worker through one mutex and
 * condition variable. run publishes the job and waits for finished. loop runs the job with the
 * mutex released and signals back. The destructor sets quit and joins.
 */
#include "AudioThread.h"

#include <utility>

namespace corvo::realtime
{

// The thread starts here, after the members declared before it have been initialised.
AudioThread::AudioThread() : thread ([this] { loop(); }) {}

AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void AudioThread::run (const std::function<void()>& job)
{
    std::unique_lock<std::mutex> lock (mutex);
    pending = &job;
    finished = false;
    wake.notify_all();
    wake.wait (lock, [this] { return finished; });
}

void AudioThread::loop()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return quit || pending != nullptr; });
        if (quit)
            return;

        const auto* job = std::exchange (pending, nullptr);
        // The job runs with the mutex released, so nothing inside it waits on this lock.
        lock.unlock();
        (*job)();
        lock.lock();

        finished = true;
        wake.notify_all();
    }
}

} // namespace corvo::realtime
