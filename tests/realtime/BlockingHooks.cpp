// Replacements for the functions that lock, wait, sleep or map memory. Each records itself with the
// guard and calls the C library's own definition, found once with dlsym(RTLD_NEXT) (dlvsym where
// glibc keeps an older version of the symbol next to the current one).

#include "HookRecording.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

using corvo::realtime::Call;
using corvo::realtime::detail::noteCall;

namespace
{
/** The C library's definition of a function this file replaces, looked up on first use. Recording
    is paused during the look-up: dlsym may allocate, and that is the hook's doing, not the caller's. */
template <typename Signature>
class NextDefinition
{
public:
    constexpr NextDefinition (const char* symbolName, const char* symbolVersion = nullptr) noexcept
        : name (symbolName), version (symbolVersion)
    {
    }

    using Function = Signature*;

    Function get() noexcept
    {
        if (auto* resolved = function.load (std::memory_order_acquire))
            return resolved;

        const corvo::realtime::detail::SuspendRecording pause;
        auto* symbol = version != nullptr ? ::dlvsym (RTLD_NEXT, name, version) : ::dlsym (RTLD_NEXT, name);
        if (symbol == nullptr)
            std::abort(); // the C library lacks a function it declares: nothing sensible to forward to

        auto* resolved = reinterpret_cast<Function> (symbol);
        function.store (resolved, std::memory_order_release);
        return resolved;
    }

private:
    const char* name;
    const char* version;
    std::atomic<Function> function { nullptr };
};

// glibc 2.36 on x86-64 keeps old versions of these next to the current ones; dlsym alone may return
// the old pthread_cond_* ABI, which must never be mixed with the new one.
NextDefinition<int (pthread_cond_t*, pthread_mutex_t*)> nextCondWait { "pthread_cond_wait", "GLIBC_2.3.2" };
NextDefinition<int (pthread_cond_t*, pthread_mutex_t*, const timespec*)> nextCondTimedwait { "pthread_cond_timedwait",
                                                                                             "GLIBC_2.3.2" };
NextDefinition<int (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> nextCondClockwait {
    "pthread_cond_clockwait", "GLIBC_2.34"
};
NextDefinition<int (pthread_mutex_t*, const timespec*)> nextMutexTimedlock { "pthread_mutex_timedlock", "GLIBC_2.34" };
NextDefinition<int (pthread_mutex_t*, clockid_t, const timespec*)> nextMutexClocklock { "pthread_mutex_clocklock",
                                                                                        "GLIBC_2.34" };

NextDefinition<int (pthread_mutex_t*)> nextMutexLock { "pthread_mutex_lock" };
NextDefinition<int (pthread_mutex_t*)> nextMutexTrylock { "pthread_mutex_trylock" };
NextDefinition<int (pthread_rwlock_t*)> nextRwlockRdlock { "pthread_rwlock_rdlock" };
NextDefinition<int (pthread_rwlock_t*)> nextRwlockWrlock { "pthread_rwlock_wrlock" };
NextDefinition<int (sem_t*)> nextSemWait { "sem_wait" };
NextDefinition<int (sem_t*, const timespec*)> nextSemTimedwait { "sem_timedwait" };
NextDefinition<int (const timespec*, timespec*)> nextNanosleep { "nanosleep" };
NextDefinition<int (clockid_t, int, const timespec*, timespec*)> nextClockNanosleep { "clock_nanosleep" };
NextDefinition<int (useconds_t)> nextUsleep { "usleep" };
NextDefinition<int()> nextSchedYield { "sched_yield" };
NextDefinition<int (pthread_t, void**)> nextPthreadJoin { "pthread_join" };
NextDefinition<void*(void*, size_t, int, int, int, off_t)> nextMmap { "mmap" };
NextDefinition<int (void*, size_t)> nextMunmap { "munmap" };
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        noteCall (Call::mutexLock);
        return nextMutexLock.get() (mutex);
    }

    // A successful try-lock still makes every other thread that wants the mutex wait for the audio
    // thread, and its unlock may enter the kernel to wake them.
    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        noteCall (Call::mutexTrylock);
        return nextMutexTrylock.get() (mutex);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* deadline) noexcept
    {
        noteCall (Call::mutexTimedlock);
        return nextMutexTimedlock.get() (mutex, deadline);
    }

    int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline) noexcept
    {
        noteCall (Call::mutexClocklock);
        return nextMutexClocklock.get() (mutex, clock, deadline);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
    {
        noteCall (Call::rwlockRdlock);
        return nextRwlockRdlock.get() (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
    {
        noteCall (Call::rwlockWrlock);
        return nextRwlockWrlock.get() (lock);
    }

    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        noteCall (Call::condWait);
        return nextCondWait.get() (condition, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* deadline)
    {
        noteCall (Call::condTimedwait);
        return nextCondTimedwait.get() (condition, mutex, deadline);
    }

    int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                const struct timespec* deadline)
    {
        noteCall (Call::condClockwait);
        return nextCondClockwait.get() (condition, mutex, clock, deadline);
    }

    int sem_wait (sem_t* semaphore)
    {
        noteCall (Call::semWait);
        return nextSemWait.get() (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const struct timespec* deadline)
    {
        noteCall (Call::semTimedwait);
        return nextSemTimedwait.get() (semaphore, deadline);
    }

    int nanosleep (const struct timespec* duration, struct timespec* remaining)
    {
        noteCall (Call::nanosleep);
        return nextNanosleep.get() (duration, remaining);
    }

    int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining)
    {
        noteCall (Call::clockNanosleep);
        return nextClockNanosleep.get() (clock, flags, duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        noteCall (Call::usleep);
        return nextUsleep.get() (microseconds);
    }

    // A spin lock that gives up its time slice is waiting for another thread all the same.
    int sched_yield() noexcept
    {
        noteCall (Call::schedYield);
        return nextSchedYield.get()();
    }

    int pthread_join (pthread_t thread, void** result)
    {
        noteCall (Call::pthreadJoin);
        return nextPthreadJoin.get() (thread, result);
    }

    void* mmap (void* address, size_t length, int protection, int flags, int descriptor, off_t offset) noexcept
    {
        noteCall (Call::mmap);
        return nextMmap.get() (address, length, protection, flags, descriptor, offset);
    }

    int munmap (void* address, size_t length) noexcept
    {
        noteCall (Call::munmap);
        return nextMunmap.get() (address, length);
    }
}
