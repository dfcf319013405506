/*
 * Holds the per-thread scope that every hook consults, and turns a forbidden call into a count and
 * optionally a report. A replaced library function calls detail::noteCall, which reads the calling
 * thread's currentScope and adds to its ViolationLog only while a ScopedRealtimeGuard is open
 * there. Guards save the scope they replace and put it back when destroyed, so nested guards must
 * end in reverse order on the same thread. noteCall and SuspendRecording both clear the scope's
 * log while they work, so calls made on the hooks' own behalf are never counted. interposerIsLive
 * runs a fixed set of calls under a guard to confirm the hooks see them.
 */
#include "HookRecording.h"

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace corvo::realtime
{
namespace
{
    /** The calling thread's open scope. Plain data with a zero initialiser and the initial-exec
        model, so reading it from inside malloc needs no allocation and no TLS helper call. */
    struct ThreadScope
    {
        // Null when no guard is open on this thread, and also while noteCall reports or a
        // SuspendRecording lives; every hook returns at once on null.
        ViolationLog* log;
        OnViolation mode;
        // Set once this scope has printed its backtrace under recordAndTrace; each new guard
        // starts it at false.
        bool traced;
    };

    // The empty initialiser leaves every new thread with a null log, so a thread that never opens
    // a guard records nothing.
    [[gnu::tls_model ("initial-exec")]] thread_local ThreadScope currentScope {};

    // Bounds the stack array printViolation fills, so a report needs no heap memory.
    constexpr int maxTraceFrames = 48;

    // Writes straight to the stderr descriptor with the raw write call, looping until the whole
    // string is out.
    void writeText (const char* text) noexcept
    {
        auto remaining = std::strlen (text);
        while (remaining > 0)
        {
            // write may take fewer bytes than asked; the loop moves past what was written and
            // tries the rest.
            const auto written = ::write (STDERR_FILENO, text, remaining);
            // On an error or a zero-byte write it gives up rather than spinning.
            if (written <= 0)
                return;
            text += written;
            remaining -= static_cast<size_t> (written);
        }
    }

    /** Prints the call and the stack that made it. backtrace_symbols_fd writes straight to the file
        descriptor; backtrace itself was primed at start-up, so neither allocates here. */
    void printViolation (Call call) noexcept
    {
        writeText ("realtime guard: ");
        writeText (callName (call));
        writeText (" called on a guarded audio thread\n");

        void* frames[maxTraceFrames];
        const auto depth = ::backtrace (frames, maxTraceFrames);
        ::backtrace_symbols_fd (frames, depth, STDERR_FILENO);
    }

    /** The first backtrace() loads the unwinder, which allocates: do it before any guard exists. */
    [[gnu::constructor]] void primeBacktrace()
    {
        // One frame is enough to make the first call happen here.
        void* frame[1];
        ::backtrace (frame, 1);
    }

    /** Stops the compiler from removing an allocation and its release as dead code. */
    void keep (const void* pointer) noexcept
    {
        // The empty asm takes the pointer as an input and clobbers memory, so the compiler must
        // assume the pointer is used and keeps the allocation; without it interposerIsLive could
        // see no calls and return false.
        asm volatile("" : : "g"(pointer) : "memory");
    }
} // namespace

const char* callName (Call call) noexcept
{
    // Indexed by the Call value, so the order must match the enumerators exactly.
    static constexpr const char* names[] = { "malloc",
                                             "calloc",
                                             "realloc",
                                             "reallocarray",
                                             "free",
                                             "posix_memalign",
                                             "aligned_alloc",
                                             "memalign",
                                             "valloc",
                                             "pvalloc",
                                             "operator new",
                                             "operator new[]",
                                             "operator delete",
                                             "operator delete[]",
                                             "mmap",
                                             "munmap",
                                             "pthread_mutex_lock",
                                             "pthread_mutex_trylock",
                                             "pthread_mutex_timedlock",
                                             "pthread_mutex_clocklock",
                                             "pthread_rwlock_rdlock",
                                             "pthread_rwlock_wrlock",
                                             "pthread_cond_wait",
                                             "pthread_cond_timedwait",
                                             "pthread_cond_clockwait",
                                             "sem_wait",
                                             "sem_timedwait",
                                             "nanosleep",
                                             "clock_nanosleep",
                                             "usleep",
                                             "sched_yield",
                                             "pthread_join" };
    // Catches a call added to the enum without a name, but not two names in the wrong order.
    static_assert (std::size (names) == numCalls, "one name per call");

    const auto index = static_cast<int> (call);
    // Call::count or any cast value outside the table gets "unknown call" instead of reading past
    // the array.
    return index >= 0 && index < numCalls ? names[index] : "unknown call";
}

//==============================================================================
void ViolationLog::merge (const ViolationLog& other) noexcept
{
    // Element by element; both logs always hold numCalls counts.
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] += other.counts[i];
}

int ViolationLog::total() const noexcept
{
    auto sum = 0;
    for (const auto c : counts)
        sum += c;
    return sum;
}

std::string ViolationLog::describe() const
{
    std::string text;
    for (auto i = 0; i < numCalls; ++i)
    {
        // Calls that never happened are left out of the text.
        if (counts[static_cast<size_t> (i)] == 0)
            continue;

        if (! text.empty())
            text += ", ";
        text += callName (static_cast<Call> (i));
        // Entries follow enum order, not the order the calls happened: operatorNew twice and
        // mutexLock once give "operator new x2, pthread_mutex_lock x1".
        text += " x" + std::to_string (counts[static_cast<size_t> (i)]);
    }
    // A log with no counts describes itself as "none".
    return text.empty() ? "none" : text;
}

//==============================================================================
ScopedRealtimeGuard::ScopedRealtimeGuard (ViolationLog& log, OnViolation mode) noexcept
    : previousLog (currentScope.log), previousMode (currentScope.mode), previousTraced (currentScope.traced)
{
    // traced restarts at false, so under recordAndTrace even a nested guard prints its own first
    // backtrace.
    currentScope = { &log, mode, false };
}

ScopedRealtimeGuard::~ScopedRealtimeGuard() noexcept
{
    // Puts back the outer scope's log, mode and traced flag, so the outer guard resumes as if the
    // inner one had not run.
    currentScope = { previousLog, previousMode, previousTraced };
}

//==============================================================================
namespace detail
{
    void noteCall (Call call) noexcept
    {
        // A null log means no guard, or recording paused; this early return is the whole cost for
        // unguarded calls.
        auto* log = currentScope.log;
        if (log == nullptr)
            return;

        // Whatever the reporting below calls must not land here again.
        currentScope.log = nullptr;
        // Counted before any reporting, so the count stands even if printing fails.
        log->add (call);

        // In abort mode every violation is printed and the process ends; the log is never restored
        // because nothing runs after.
        if (currentScope.mode == OnViolation::abort)
        {
            printViolation (call);
            std::abort();
        }

        // Only the scope's first violation prints; later ones are counted silently.
        if (currentScope.mode == OnViolation::recordAndTrace && ! currentScope.traced)
        {
            currentScope.traced = true;
            printViolation (call);
        }

        // Recording resumes, so later forbidden calls in the same scope are still counted.
        currentScope.log = log;
    }

    // Saves whatever log is current, possibly null, and restores it in the destructor, so it nests
    // inside noteCall's own clearing.
    SuspendRecording::SuspendRecording() noexcept : suspended (currentScope.log)
    {
        currentScope.log = nullptr;
    }

    SuspendRecording::~SuspendRecording() noexcept
    {
        currentScope.log = suspended;
    }
} // namespace detail

//==============================================================================
bool interposerIsLive()
{
    // Created before the guard opens, so building the mutex and the log is not counted.
    std::mutex mutex;
    ViolationLog log;
    {
        // Default record mode: nothing is printed, only counted.
        const ScopedRealtimeGuard guard (log);

        // One malloc and free pair here plus the strdup pair below is why the check asks for at
        // least two of each.
        auto* block = std::malloc (64);
        keep (block);
        std::free (block);

        auto* object = new int (1);
        keep (object);
        delete object;

        // Allocates inside the C library: only an exported hook sees calls made by a shared library.
        auto* copy = ::strdup ("guard");
        keep (copy);
        std::free (copy);

        // Only the lock is expected; unlocking is not among the calls the guard tells apart.
        mutex.lock();
        mutex.unlock();

        std::this_thread::yield();
    }

    // Any hook that failed to fire makes this false, and runScenario then stops the test before
    // playing anything.
    return log.count (Call::malloc) >= 2 && log.count (Call::free) >= 2 && log.count (Call::operatorNew) == 1 &&
           log.count (Call::operatorDelete) == 1 && log.count (Call::mutexLock) == 1 &&
           log.count (Call::schedYield) == 1;
}

} // namespace corvo::realtime
