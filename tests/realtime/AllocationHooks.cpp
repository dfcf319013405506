// Replacements for the C allocation functions and every replaceable form of operator new and
// delete. Defined in the test executable, they take precedence over the C library's and the C++
// runtime's, including for calls made from inside those shared libraries (the executable exports
// them). Each one records itself with the guard, then does the work through glibc's __libc_*
// entry points: those are the real allocator and, unlike dlsym, never call back into malloc.

#include "HookRecording.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C"
{
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* pointer, size_t size);
    void* __libc_memalign (size_t alignment, size_t size);
    void* __libc_valloc (size_t size);
    void* __libc_pvalloc (size_t size);
    void __libc_free (void* pointer);
}

using corvo::realtime::Call;
using corvo::realtime::detail::noteCall;

namespace
{
// Requires a nonzero value with exactly one bit set: 16 & 15 is 0, so 16 passes; 24 & 23 is 16, so
// 24 fails. Zero is rejected first because 0 & (0 - 1) is also 0.
bool isPowerOfTwo (size_t value) noexcept
{
    return value != 0 && (value & (value - 1)) == 0;
}

/** operator new's contract: never null, retry through the new-handler, else std::bad_alloc. */
void* allocateForNew (size_t size, size_t alignment)
{
    // A zero-byte request still gets its own non-null block by asking the allocator for one byte.
    if (size == 0)
        size = 1;

    // Retries until an allocation succeeds or no new-handler is installed; a handler may free
    // memory, install another handler or throw, and any exception it throws leaves this loop.
    for (;;)
    {
        // An alignment of 0 marks the plain forms of operator new; the aligned forms pass their
        // alignment in bytes.
        auto* pointer = alignment == 0 ? __libc_malloc (size) : __libc_memalign (alignment, size);
        if (pointer != nullptr)
            return pointer;

        const auto handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

// The nothrow forms share the retry loop and turn std::bad_alloc, or anything a new-handler
// throws, into a null result.
void* allocateForNewNothrow (size_t size, size_t alignment) noexcept
{
    try
    {
        return allocateForNew (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

/** delete of a null pointer does nothing, so it is not a violation. */
void release (void* pointer, Call call) noexcept
{
    if (pointer == nullptr)
        return;

    // The call is recorded only for a real pointer, and before the block is freed.
    noteCall (call);
    __libc_free (pointer);
}
} // namespace

//==============================================================================
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        // Each C entry point records itself before forwarding, so even a failing request counts as
        // a call.
        noteCall (Call::malloc);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteCall (Call::calloc);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        noteCall (Call::realloc);
        return __libc_realloc (pointer, size);
    }

    void* reallocarray (void* pointer, size_t count, size_t size) noexcept
    {
        noteCall (Call::reallocarray);

        // Rejects a product that would wrap around: with a 64-bit size_t, count 2^33 times size
        // 2^32 exceeds SIZE_MAX, so the call gives ENOMEM instead of asking for a wrapped,
        // too-small size. A size of 0 skips the division and forwards realloc (pointer, 0).
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }
        return __libc_realloc (pointer, count * size);
    }

    void free (void* pointer) noexcept
    {
        // As with delete, freeing null does nothing and is not recorded.
        if (pointer == nullptr)
            return;

        noteCall (Call::free);
        __libc_free (pointer);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteCall (Call::posixMemalign);

        // On a 64-bit target, 8, 16 and 4096 pass; 4 is a power of two but not a multiple of 8; 24
        // is a multiple of 8 but not a power of two. On either error, *result is left untouched.
        if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteCall (Call::alignedAlloc);

        // Only the power-of-two rule is checked here, and failure is reported through errno rather
        // than a return code.
        if (! isPowerOfTwo (alignment))
        {
            errno = EINVAL;
            return nullptr;
        }
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteCall (Call::memalign);
        // memalign, valloc and pvalloc are recorded and forwarded with no checks of their own.
        return __libc_memalign (alignment, size);
    }

    void* valloc (size_t size) noexcept
    {
        noteCall (Call::valloc);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        noteCall (Call::pvalloc);
        return __libc_pvalloc (size);
    }
}

//==============================================================================
void* operator new (size_t size)
{
    // The call is recorded before allocating, so a request that ends in std::bad_alloc still
    // counts.
    noteCall (Call::operatorNew);
    return allocateForNew (size, 0);
}

void* operator new[] (size_t size)
{
    noteCall (Call::operatorNewArray);
    return allocateForNew (size, 0);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms are recorded under the same kinds as their throwing counterparts.
    noteCall (Call::operatorNew);
    return allocateForNewNothrow (size, 0);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteCall (Call::operatorNewArray);
    return allocateForNewNothrow (size, 0);
}

void* operator new (size_t size, std::align_val_t alignment)
{
    noteCall (Call::operatorNew);
    // The std::align_val_t value is converted to a byte count for __libc_memalign.
    return allocateForNew (size, static_cast<size_t> (alignment));
}

void* operator new[] (size_t size, std::align_val_t alignment)
{
    noteCall (Call::operatorNewArray);
    return allocateForNew (size, static_cast<size_t> (alignment));
}

void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteCall (Call::operatorNew);
    return allocateForNewNothrow (size, static_cast<size_t> (alignment));
}

void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteCall (Call::operatorNewArray);
    return allocateForNewNothrow (size, static_cast<size_t> (alignment));
}

//==============================================================================
void operator delete (void* pointer) noexcept
{
    // Every delete form, whether sized, aligned or nothrow, ends in the same __libc_free through
    // release. The extra size and alignment arguments are not needed, because the allocator tracks
    // each block itself.
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}

void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}

void operator delete (void* pointer, size_t) noexcept
{
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer, size_t) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    // Aligned blocks came from __libc_memalign, and __libc_free releases those too.
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}

void operator delete (void* pointer, size_t, std::align_val_t) noexcept
{
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}

void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (pointer, Call::operatorDelete);
}

void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (pointer, Call::operatorDeleteArray);
}
