#pragma once

#include <array>
#include <string>

/** Audio-thread checks for tests: a thread opens a ScopedRealtimeGuard around the code that must be
    real-time safe, and every allocation, free, lock, wait or sleep that code reaches is recorded in a
    ViolationLog. The library calls are caught by definitions in this test library that replace the C
    library's and the C++ runtime's own (AllocationHooks.cpp, BlockingHooks.cpp); they forward to the
    real functions, so nothing changes for code that runs outside a guard.

    Threading: a guard watches only the thread that opened it. Other threads allocate and lock freely
    meanwhile, so a worker thread or the message thread never produces a report.
*/
namespace corvo::realtime
{

/** The library calls that are not allowed inside a guarded scope. */
enum class Call : int
{
    malloc,
    calloc,
    realloc,
    reallocarray,
    free,
    posixMemalign,
    alignedAlloc,
    memalign,
    valloc,
    pvalloc,
    operatorNew,
    operatorNewArray,
    operatorDelete,
    operatorDeleteArray,
    mmap,
    munmap,
    mutexLock,
    mutexTrylock,
    mutexTimedlock,
    mutexClocklock,
    rwlockRdlock,
    rwlockWrlock,
    condWait,
    condTimedwait,
    condClockwait,
    semWait,
    semTimedwait,
    nanosleep,
    clockNanosleep,
    usleep,
    schedYield,
    pthreadJoin,
    count
};

/** How many kinds of call the guard tells apart. */
constexpr int numCalls = static_cast<int> (Call::count);

/** The library name of a call, as it appears in a backtrace ("pthread_mutex_lock", "operator new"). */
const char* callName (Call call) noexcept;

/** What a guard does when a forbidden call happens inside it. */
enum class OnViolation
{
    record, ///< count it and carry on
    recordAndTrace, ///< count it; the first one in the scope also prints a backtrace to stderr
    abort ///< print the call and a backtrace to stderr, then abort the process (death tests)
};

/** Counts of forbidden calls, per call. Filled by the hooks without allocating. */
class ViolationLog
{
public:
    /** Counts one call. Called by the hooks on the guarded thread. */
    void add (Call call) noexcept { ++counts[static_cast<size_t> (call)]; }

    /** Adds every count of another log, so a run can sum the logs of its blocks. */
    void merge (const ViolationLog& other) noexcept;

    /** Times `call` happened. */
    int count (Call call) const noexcept { return counts[static_cast<size_t> (call)]; }

    /** All forbidden calls together. */
    int total() const noexcept;

    /** "operator new x2, pthread_mutex_lock x1", or "none". Allocates: call it outside a guard. */
    std::string describe() const;

private:
    std::array<int, numCalls> counts {};
};

/** Watches the calling thread for forbidden calls while it lives. Scopes nest: the inner one gets the
    calls, and the outer one is restored when it ends. Constructing and destroying one never allocates.
*/
class ScopedRealtimeGuard
{
public:
    /** Starts recording the calling thread's forbidden calls into `log`. */
    explicit ScopedRealtimeGuard (ViolationLog& log, OnViolation mode = OnViolation::record) noexcept;

    /** Stops recording and restores whatever scope was open before. */
    ~ScopedRealtimeGuard() noexcept;

    ScopedRealtimeGuard (const ScopedRealtimeGuard&) = delete;
    ScopedRealtimeGuard& operator= (const ScopedRealtimeGuard&) = delete;

private:
    ViolationLog* previousLog;
    OnViolation previousMode;
    bool previousTraced;
};

/** Proves that this binary's hooks are in place: allocates, frees, locks and calls into the C
    library under a guard and checks that each was recorded. A binary whose hooks were dropped or
    bypassed by the linker would otherwise report zero violations for anything. */
bool interposerIsLive();

} // namespace corvo::realtime
