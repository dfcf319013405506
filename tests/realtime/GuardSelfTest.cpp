// Proves the guard sees what it is meant to see: every kind of forbidden call made under a guard is
// recorded under its own name, and nothing is recorded for clean code, for other threads, or for
// code outside the scope. Without these, a guard whose hooks were lost would pass every test.

#include "RealtimeGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <shared_mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvo::realtime
{
namespace
{
    /** Stops the compiler from removing an allocation and its release as dead code. */
    template <typename Pointer>
    Pointer keep (Pointer pointer)
    {
        // The empty asm takes the pointer as an input and clobbers memory, so the optimiser must
        // assume the pointer escapes and cannot fold the allocation and its release away.
        asm volatile("" : : "g"(pointer) : "memory");
        return pointer;
    }

    // 128-byte alignment is above the default new alignment on common platforms, so make_unique
    // goes through the aligned overload of operator new, which the guard must still record as
    // operatorNew.
    struct alignas (128) OverAligned
    {
        float samples[32];
    };

    // One case of the suite: its printed name, the calls that must each be recorded at least once,
    // and a function that makes them while guarded.
    struct ViolatingCall
    {
        const char* name;
        std::vector<Call> expected;
        void (*run)();
    };

    // Lets gtest print a failing parameter by its name rather than as raw bytes.
    std::ostream& operator<< (std::ostream& out, const ViolatingCall& c)
    {
        return out << c.name;
    }

    // Each instantiated test is named after its entry, so entry names must stay unique and valid
    // as test names.
    std::string caseName (const ::testing::TestParamInfo<ViolatingCall>& testCase)
    {
        return testCase.param.name;
    }

    const ViolatingCall violatingCalls[] = {
        { "NewAndDelete", { Call::operatorNew, Call::operatorDelete }, [] { keep (std::make_unique<int> (1).get()); } },
        { "ArrayNewAndDelete",
          { Call::operatorNewArray, Call::operatorDeleteArray },
          [] { keep (std::make_unique<float[]> (64).get()); } },
        { "NewOverAligned",
          { Call::operatorNew, Call::operatorDelete },
          [] { keep (std::make_unique<OverAligned>().get()); } },
        { "NewNothrow",
          { Call::operatorNew },
          []
          {
              // Only the nothrow operator new is asserted; the delete that follows may be recorded
              // too but is not checked.
              auto* p = new (std::nothrow) int (2);
              keep (p);
              delete p;
          } },
        { "VectorGrowth",
          { Call::operatorNew },
          []
          {
              std::vector<float> v;
              // The first push_back on an empty vector allocates capacity through operator new.
              v.push_back (1.0f);
              keep (v.data());
          } },
        { "JuceString", { Call::operatorNewArray }, [] { keep (juce::String (3.14159).toRawUTF8()); } },
        { "MallocAndFree", { Call::malloc, Call::free }, [] { std::free (keep (std::malloc (32))); } },
        { "Calloc", { Call::calloc }, [] { std::free (keep (std::calloc (4, 8))); } },
        { "Realloc", { Call::realloc }, [] { std::free (keep (std::realloc (keep (std::malloc (8)), 64))); } },
        { "AlignedAlloc", { Call::alignedAlloc }, [] { std::free (keep (std::aligned_alloc (64, 256))); } },
        { "PosixMemalign",
          { Call::posixMemalign },
          []
          {
              void* p = nullptr;
              // The memory is freed only on success, when posix_memalign returns 0.
              if (posix_memalign (&p, 64, 256) == 0)
                  std::free (p);
          } },
        // Allocations made inside a shared library reach the hooks only because the executable exports them.
        { "StrdupInLibc", { Call::malloc, Call::free }, [] { std::free (keep (::strdup ("gain"))); } },
        { "MmapDirect",
          { Call::mmap, Call::munmap },
          []
          {
              // A single anonymous private page, unmapped only if the mapping succeeded.
              auto* p = ::mmap (nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              if (p != MAP_FAILED)
                  ::munmap (p, 4096);
          } },
        { "StdMutex",
          { Call::mutexLock },
          []
          {
              std::mutex m;
              // The lock is uncontended, so nothing ever waits; the lock call itself is what must
              // be recorded.
              const std::lock_guard<std::mutex> lock (m);
          } },
        { "TryLock",
          { Call::mutexTrylock },
          []
          {
              std::mutex m;
              // try_lock is expected under its own name, separate from an ordinary lock.
              if (m.try_lock())
                  m.unlock();
          } },
        { "JuceCriticalSection",
          { Call::mutexLock },
          []
          {
              juce::CriticalSection section;
              const juce::ScopedLock lock (section);
          } },
        { "TimedMutex",
          { Call::mutexClocklock },
          []
          {
              std::timed_mutex m;
              // The timed try-lock is expected as the clock-based lock call, not as a plain
              // mutexLock.
              if (m.try_lock_for (std::chrono::milliseconds (1)))
                  m.unlock();
          } },
        { "SharedLockRead",
          { Call::rwlockRdlock },
          []
          {
              std::shared_mutex m;
              const std::shared_lock<std::shared_mutex> lock (m);
          } },
        { "SharedLockWrite",
          { Call::rwlockWrlock },
          []
          {
              std::shared_mutex m;
              const std::unique_lock<std::shared_mutex> lock (m);
          } },
        { "ConditionWaitFor",
          { Call::condClockwait },
          []
          {
              std::mutex m;
              std::condition_variable c;
              std::unique_lock<std::mutex> lock (m);
              // Nothing notifies, so the wait runs out after 10 microseconds; the timed wait is
              // what gets recorded.
              c.wait_for (lock, std::chrono::microseconds (10));
          } },
        { "JuceWaitableEvent",
          { Call::mutexLock },
          []
          {
              juce::WaitableEvent event;
              // The test requires this one-millisecond wait to show up as a mutex lock.
              event.wait (1);
          } },
        { "SemaphoreWait",
          { Call::semWait },
          []
          {
              sem_t s;
              // The count starts at 1, so sem_wait returns at once; the call is recorded without
              // any real blocking.
              sem_init (&s, 0, 1);
              sem_wait (&s);
              sem_destroy (&s);
          } },
        { "SleepFor", { Call::nanosleep }, [] { std::this_thread::sleep_for (std::chrono::microseconds (1)); } },
        { "JuceThreadSleep", { Call::nanosleep }, [] { juce::Thread::sleep (0); } },
        { "Usleep", { Call::usleep }, [] { ::usleep (1); } },
        { "Yield", { Call::schedYield }, [] { std::this_thread::yield(); } },
    };

    // Value-parameterised fixture: each violatingCalls entry becomes one test.
    class ForbiddenCalls : public ::testing::TestWithParam<ViolatingCall>
    {
    };

    TEST_P (ForbiddenCalls, AreRecordedUnderTheirName)
    {
        ViolationLog log;
        {
            const ScopedRealtimeGuard guard (log);
            // Only run() executes under the guard; the log is created and read outside it.
            GetParam().run();
        }
        // Each expected call needs at least one recording; extra recordings of other kinds do not
        // fail the case.
        for (const auto call : GetParam().expected)
            EXPECT_GE (log.count (call), 1) << "expected " << callName (call) << ", recorded " << log.describe();
    }

    INSTANTIATE_TEST_SUITE_P (RealtimeGuard, ForbiddenCalls, ::testing::ValuesIn (violatingCalls), caseName);

    //==============================================================================
    TEST (RealtimeGuard, HooksAreLiveInThisBinary)
    {
        // Without this, hooks missing from the binary would let every clean-run test here pass.
        EXPECT_TRUE (interposerIsLive());
    }

    TEST (RealtimeGuard, CleanCodeAndNullReleasesRecordNothing)
    {
        ViolationLog log;
        std::atomic<int> counter { 0 };
        float samples[256] {};
        {
            const ScopedRealtimeGuard guard (log);

            // Vector maths and an atomic increment must record nothing, and null releases through
            // free, delete and delete[] must not count as releases either.
            juce::FloatVectorOperations::fill (samples, 0.5f, 256);
            juce::FloatVectorOperations::multiply (samples, 0.25f, 256);
            counter.fetch_add (1);
            std::free (nullptr);
            delete static_cast<int*> (nullptr);
            delete[] static_cast<float*> (nullptr);
        }
        // Keeps the filled buffer alive so the vector operations cannot be removed.
        keep (samples);
        EXPECT_EQ (log.total(), 0) << log.describe();
    }

    TEST (RealtimeGuard, WatchesOnlyItsOwnThreadAndScope)
    {
        std::atomic<int> stage { 0 };
        // The other thread starts allocating and locking only after stage becomes 1, which happens
        // inside the guarded scope, so its calls overlap a live guard on a different thread.
        std::thread other (
            [&]
            {
                while (stage.load() != 1)
                {
                }
                std::vector<int> v (100);
                std::mutex m;
                m.lock();
                m.unlock();
                keep (v.data());
                stage.store (2);
            });

        // An allocation before the guard exists must not reach the log.
        keep (std::make_unique<int> (1).get()); // before the scope
        ViolationLog log;
        {
            const ScopedRealtimeGuard guard (log);
            stage.store (1);
            // The guarded thread busy-waits instead of blocking, so it makes no forbidden call of
            // its own while the other thread works.
            while (stage.load() != 2)
            {
            }
        }
        // An allocation after the guard has ended must not reach the log either.
        keep (std::make_unique<int> (1).get()); // after it
        other.join();

        EXPECT_EQ (log.total(), 0) << log.describe();
    }

    TEST (RealtimeGuard, InnerScopeTakesCallsAndOuterResumes)
    {
        ViolationLog outer, inner;
        {
            // Nested guards: while the inner one is live it takes every call, and once it ends the
            // outer log starts receiving them again.
            const ScopedRealtimeGuard outerGuard (outer);
            {
                const ScopedRealtimeGuard innerGuard (inner);
                keep (std::make_unique<int> (1).get());
            }
            std::free (keep (std::malloc (8)));
        }
        EXPECT_EQ (inner.count (Call::operatorNew), 1) << inner.describe();
        EXPECT_EQ (outer.count (Call::malloc), 1) << outer.describe();
        // The operator new made under the inner guard must not leak into the outer log.
        EXPECT_EQ (outer.count (Call::operatorNew), 0) << outer.describe();
    }

    TEST (RealtimeGuardDeathTest, AbortModeStopsAtTheFirstViolation)
    {
        // In abort mode the first violation ends the process, and the death test checks the
        // message on stderr.
        EXPECT_DEATH (
            {
                ViolationLog log;
                const ScopedRealtimeGuard guard (log, OnViolation::abort);
                keep (std::make_unique<int> (1).get());
            },
            "realtime guard: operator new called on a guarded audio thread");
    }
} // namespace
} // namespace corvo::realtime
