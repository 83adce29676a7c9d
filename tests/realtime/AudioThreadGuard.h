#pragma once

/** Counts the calls a real-time audio thread must not make, on the threads that arm it:
    heap allocation and release (every operator new and delete, and the malloc family), taking or
    waiting on a lock (pthread mutexes, read-write locks, spin locks, condition variables,
    semaphores), and system calls that block or do I/O (read, write, send, poll, open, fopen,
    close, sleeps, yields, and waking a waiting thread).

    Linking AudioThreadGuard.cpp into a binary replaces those functions for the whole binary: each
    replacement forwards to the C library (or, for operator new and delete, to its allocator) and
    counts only while the calling thread is armed, so everything else in the binary, other threads
    included, runs as usual. The counters are atomics and may be read from any thread.

    Under the address or thread sanitizer, which replace the same functions themselves, nothing is
    replaced, nothing is counted and isActive() is false.
*/
namespace audiothreadguard
{
/** Calls counted since the last reset, by kind. */
struct Counts
{
    long long allocations = 0;   ///< operator new, malloc, calloc, realloc, aligned allocations
    long long deallocations = 0; ///< operator delete and free of a non-null pointer
    long long locks = 0;         ///< mutex, read-write and spin locks, condition and semaphore waits
    long long systemCalls = 0;   ///< I/O, sleeps, yields, condition and semaphore wake-ups

    long long total() const noexcept { return allocations + deallocations + locks + systemCalls; }
};

/** False when the binary runs under a sanitizer and the guard replaces nothing. */
bool isActive() noexcept;

/** Starts or stops counting the calling thread's calls. */
void arm() noexcept;
void disarm() noexcept;
bool isArmed() noexcept;

/** Sets every count back to 0 and forgets the first offender. */
void resetCounts() noexcept;
Counts getCounts() noexcept;

/** Name of the first function counted since the last reset (a string literal), or nullptr. */
const char* getFirstOffender() noexcept;

/** Arms the calling thread for its lifetime. */
class ScopedArm
{
public:
    ScopedArm() noexcept { arm(); }
    ~ScopedArm() { disarm(); }

    ScopedArm (const ScopedArm&) = delete;
    ScopedArm& operator= (const ScopedArm&) = delete;
};
} // namespace audiothreadguard
