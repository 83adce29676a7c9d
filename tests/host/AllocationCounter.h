#pragma once

/** Counts the heap allocations made on the calling thread while an instance is alive.

    The test binary replaces the C allocator's entry points (malloc, calloc, realloc and the
    aligned variants) with thin wrappers around glibc's own implementation. A plug-in module
    loaded with dlopen binds its allocations to the process's global definitions, so whatever
    allocates inside the hosted bundle (its operator new, its containers, the framework's VST3
    wrapper) is counted here too. Only the thread that created the counter is counted; the
    plug-in's own message and Link threads are not.
*/
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;

    /** Allocations on this thread since construction. */
    long get() const noexcept;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    long start;
};

/** True when the process's global malloc is this binary's counting one, which is what the hosted
    module's allocations resolve to. */
bool allocationCounterIsInstalled() noexcept;
