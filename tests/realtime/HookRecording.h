#pragma once

#include "RealtimeGuard.h"

/** The hooks' side of the guard: what a replaced library function calls before doing its work. */
namespace corvo::realtime::detail
{

/** Records `call` when the calling thread is inside a guard; does nothing otherwise. Calls the hook
    makes while reporting (a backtrace, say) are not recorded again. Never allocates. */
void noteCall (Call call) noexcept;

/** Pauses recording on the calling thread while it lives, for the hooks' own housekeeping (looking
    up the next definition of a function the first time it is called). */
class SuspendRecording
{
public:
    SuspendRecording() noexcept;
    ~SuspendRecording() noexcept;

    SuspendRecording (const SuspendRecording&) = delete;
    SuspendRecording& operator= (const SuspendRecording&) = delete;

private:
    ViolationLog* suspended;
};

} // namespace corvo::realtime::detail
