// The fortified read, open and poll of the C library are inline definitions in its headers,
// which a replacement of the same name could not stand beside.
#undef _FORTIFY_SOURCE

#include "realtime/AudioThreadGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers put their own versions of the allocator and lock functions in place, so the
// replacements below are compiled out under them. GCC announces a sanitizer with the macros tested
// first, Clang through __has_feature in the second branch.
#define QUILLMOOR_GUARD_ACTIVE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLMOOR_GUARD_ACTIVE 0
#endif
#endif

#ifndef QUILLMOOR_GUARD_ACTIVE
// Defined only if neither sanitizer branch has set it, so an ordinary build gets the replacements.
#define QUILLMOOR_GUARD_ACTIVE 1
#endif

namespace
{
// The values index counts, so they must stay contiguous from zero with numKinds last. A new kind
// also needs its own line in getCounts, which reads the slots by name.
enum Kind
{
    kindAllocation,
    kindDeallocation,
    kindLock,
    kindSystemCall,
    numKinds
};

// Constant-initialised, so they are ready for the allocations that run before any constructor of
// this binary (the C++ runtime's and the dynamic loader's own).
thread_local bool armed = false;
// Shared by every thread, while armed belongs to each thread alone: the totals add up the events
// of whichever threads are armed.
std::atomic<long long> counts[numKinds] {};
// Holds a pointer to one of the string literals passed to note. These live as long as the program,
// so nothing is copied or freed.
std::atomic<const char*> firstOffender {nullptr};

// Runs inside malloc and the lock functions, so it must not allocate, lock or call anything
// replaced below, or it would call itself again. With the guard compiled out nothing calls it,
// hence maybe_unused.
[[maybe_unused]] void note (Kind kind, const char* function) noexcept
{
    // Unarmed threads leave here after reading one thread-local flag, so setup code and other
    // threads add nothing to the counts.
    if (! armed)
        return;

    counts[kind].fetch_add (1, std::memory_order_relaxed);

    const char* none = nullptr;
    // The exchange succeeds only while the stored pointer is null, so the first name since the
    // last reset stays. If an armed thread calls malloc and then pthread_mutex_lock, allocations
    // and locks both become 1 and the offender remains "malloc". A failed exchange overwrites
    // none, which is a local and is not read again.
    firstOffender.compare_exchange_strong (none, function, std::memory_order_relaxed);
}
} // namespace

namespace audiothreadguard
{
// Tells a zero count that means "nothing happened" from one that means "nothing is being watched".
// arm and the counters still work when this is false, but no replacement exists to call note.
bool isActive() noexcept
{
    return QUILLMOOR_GUARD_ACTIVE != 0;
}
void arm() noexcept
{
    // This is a flag and not a depth counter, and it affects the calling thread only. After two
    // calls to arm, a single disarm turns recording off.
    armed = true;
}
void disarm() noexcept
{
    armed = false;
}
bool isArmed() noexcept
{
    return armed;
}

// Clears the slots one after another, not in a single step. An event noted by another armed thread
// meanwhile may survive in one slot and be lost from another, so reset while no armed thread is
// running.
void resetCounts() noexcept
{
    for (auto& count : counts)
        count.store (0, std::memory_order_relaxed);

    firstOffender.store (nullptr, std::memory_order_relaxed);
}

Counts getCounts() noexcept
{
    // Four separate relaxed loads, not one snapshot. The figures belong together only once the
    // armed threads have finished and the caller has synchronised with them, for example by
    // joining.
    Counts result;
    result.allocations = counts[kindAllocation].load (std::memory_order_relaxed);
    result.deallocations = counts[kindDeallocation].load (std::memory_order_relaxed);
    result.locks = counts[kindLock].load (std::memory_order_relaxed);
    result.systemCalls = counts[kindSystemCall].load (std::memory_order_relaxed);
    return result;
}

// Null when nothing has been noted since the start or the last reset.
const char* getFirstOffender() noexcept
{
    return firstOffender.load (std::memory_order_relaxed);
}
} // namespace audiothreadguard

#if QUILLMOOR_GUARD_ACTIVE

//==================================================================================================
// The C library's allocator under its own names, which the replacements below forward to. Going
// through these rather than dlsym keeps the allocator usable while dlsym itself allocates.
extern "C"
{
    // These are glibc's own entry points, which ties the active guard to that library. Memory from
    // any of the allocating ones goes back through __libc_free.
    void* __libc_malloc (size_t size) noexcept;
    void* __libc_calloc (size_t count, size_t size) noexcept;
    void* __libc_realloc (void* pointer, size_t size) noexcept;
    void __libc_free (void* pointer) noexcept;
    void* __libc_memalign (size_t alignment, size_t size) noexcept;
    void* __libc_valloc (size_t size) noexcept;
    void* __libc_pvalloc (size_t size) noexcept;
}

namespace
{
/** The next definition of a function after this binary's, looked up on first use. Constant
    initialised, so calls made before this file's constructors have run still find it. The
    signatures are spelled out: decltype would carry the C library's attributes along. */
template <typename Function>
struct NextDefinition
{
    const char* name;
    // Atomic because several threads may make the first call at once. Each then looks up the same
    // name and stores the same address, so no lock is needed, and taking one here could lead back
    // into the replaced lock functions.
    std::atomic<Function*> function {nullptr};

    // Wrappers call the result without testing it, so each name must exist in a library that comes
    // after this binary in the search order. A failed lookup leaves the pointer null, and the next
    // call searches again.
    Function* get() noexcept
    {
        auto* found = function.load (std::memory_order_acquire);

        if (found == nullptr)
        {
            // RTLD_NEXT skips the definition in this binary. A plain lookup could find the
            // replacement itself, and the wrapper would then call itself without end.
            found = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
            function.store (found, std::memory_order_release);
        }

        return found;
    }
};

// The cast in get checks nothing, so the type in angle brackets must match the real function of
// the quoted name exactly. A mistake in either shows up only at run time.
NextDefinition<int (pthread_mutex_t*)> nextMutexLock {"pthread_mutex_lock"};
NextDefinition<int (pthread_mutex_t*)> nextMutexTryLock {"pthread_mutex_trylock"};
NextDefinition<int (pthread_mutex_t*, const struct timespec*)> nextMutexTimedLock {"pthread_mutex_timedlock"};
NextDefinition<int (pthread_rwlock_t*)> nextReadLock {"pthread_rwlock_rdlock"};
NextDefinition<int (pthread_rwlock_t*)> nextWriteLock {"pthread_rwlock_wrlock"};
NextDefinition<int (pthread_rwlock_t*)> nextTryReadLock {"pthread_rwlock_tryrdlock"};
NextDefinition<int (pthread_rwlock_t*)> nextTryWriteLock {"pthread_rwlock_trywrlock"};
NextDefinition<int (pthread_rwlock_t*, const struct timespec*)> nextTimedReadLock {"pthread_rwlock_timedrdlock"};
NextDefinition<int (pthread_rwlock_t*, const struct timespec*)> nextTimedWriteLock {"pthread_rwlock_timedwrlock"};
NextDefinition<int (pthread_spinlock_t*)> nextSpinLock {"pthread_spin_lock"};
NextDefinition<int (pthread_spinlock_t*)> nextSpinTryLock {"pthread_spin_trylock"};
NextDefinition<int (pthread_cond_t*, pthread_mutex_t*)> nextCondWait {"pthread_cond_wait"};
NextDefinition<int (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> nextCondTimedWait {
    "pthread_cond_timedwait"};
NextDefinition<int (pthread_cond_t*)> nextCondSignal {"pthread_cond_signal"};
NextDefinition<int (pthread_cond_t*)> nextCondBroadcast {"pthread_cond_broadcast"};
NextDefinition<int (sem_t*)> nextSemWait {"sem_wait"};
NextDefinition<int (sem_t*, const struct timespec*)> nextSemTimedWait {"sem_timedwait"};
NextDefinition<int (sem_t*)> nextSemTryWait {"sem_trywait"};
NextDefinition<int (sem_t*)> nextSemPost {"sem_post"};

NextDefinition<ssize_t (int, void*, size_t)> nextRead {"read"};
NextDefinition<ssize_t (int, const void*, size_t)> nextWrite {"write"};
NextDefinition<ssize_t (int, const struct iovec*, int)> nextWritev {"writev"};
NextDefinition<ssize_t (int, const void*, size_t, int)> nextSend {"send"};
NextDefinition<ssize_t (int, const void*, size_t, int, const struct sockaddr*, socklen_t)> nextSendTo {"sendto"};
NextDefinition<ssize_t (int, const struct msghdr*, int)> nextSendMsg {"sendmsg"};
NextDefinition<int (struct pollfd*, nfds_t, int)> nextPoll {"poll"};
// The open family keeps its "..." in the type because variadic functions may use a different
// calling convention from fixed ones, and the call has to match the real definition.
NextDefinition<int (const char*, int, ...)> nextOpen {"open"};
NextDefinition<int (const char*, int, ...)> nextOpen64 {"open64"};
NextDefinition<int (int, const char*, int, ...)> nextOpenAt {"openat"};
NextDefinition<int (int, const char*, int, ...)> nextOpenAt64 {"openat64"};
NextDefinition<FILE*(const char*, const char*)> nextFopen {"fopen"};
NextDefinition<FILE*(const char*, const char*)> nextFopen64 {"fopen64"};
NextDefinition<int (int)> nextClose {"close"};
NextDefinition<int (const struct timespec*, struct timespec*)> nextNanosleep {"nanosleep"};
NextDefinition<int (useconds_t)> nextUsleep {"usleep"};
NextDefinition<int()> nextSchedYield {"sched_yield"};

/** The mode argument that open and openat take only when they may create a file. */
mode_t modeArgument (int flags, va_list args) noexcept
{
    // Reading an argument the caller did not pass is undefined, so va_arg runs only when the flags
    // call for a mode. O_TMPFILE is made of several bits and includes O_DIRECTORY, so it is
    // compared as a whole: a plain non-zero test would also accept an open with O_DIRECTORY alone.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return va_arg (args, mode_t);

    return 0;
}

// The shared body of the operator new forms. It notes the event once, before the loop, so retries
// after a new-handler do not raise the count. It calls the __libc_ functions and not malloc below,
// so one new counts as one allocation under its own name.
void* allocateOrThrow (std::size_t size, std::size_t alignment, const char* function)
{
    note (kindAllocation, function);

    // operator new must return a non-null pointer even for zero bytes, whereas an allocator may
    // answer such a request with null, which the loop would take for exhaustion.
    if (size == 0)
        size = 1;

    for (;;)
    {
        // Plain malloc already gives max_align_t alignment, so only stricter requests need
        // memalign. Where that alignment is 16, a request for 16 uses malloc and one for 64 uses
        // memalign. The unaligned forms pass 0 and so use malloc.
        auto* memory =
            alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
        if (memory != nullptr)
            return memory;

        // Fetched anew on each round, since a handler may install another one or remove itself
        // before returning.
        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        // A handler is expected to free some memory, change the handler or throw. If it merely
        // returns, the loop tries again, so one that does nothing keeps it spinning while memory
        // is short.
        handler();
    }
}

// The nothrow forms still run the new-handler, because they go through allocateOrThrow. Catching
// everything turns both bad_alloc and whatever a handler throws into null, as an exception leaving
// this noexcept function would end the program.
void* allocateOrNull (std::size_t size, std::size_t alignment, const char* function) noexcept
{
    try
    {
        return allocateOrThrow (size, alignment, function);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Shared by free and the operator delete forms. A null pointer returns before note, so deleting or
// freeing null is not counted as a deallocation.
void release (void* memory, const char* function) noexcept
{
    if (memory == nullptr)
        return;

    note (kindDeallocation, function);
    // Takes blocks from both __libc_malloc and __libc_memalign, so the aligned and plain forms of
    // delete need no separate paths.
    __libc_free (memory);
}
} // namespace

//==================================================================================================
// operator new and delete, every replaceable form.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size, 0, "operator new");
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size, 0, "operator new[]");
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0, "operator new");
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, 0, "operator new[]");
}
// The compiler picks this form for types aligned more strictly than the default for new. The event
// carries the same name as the plain form, so the offender does not show which one ran.
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow (size, (std::size_t) alignment, "operator new");
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow (size, (std::size_t) alignment, "operator new[]");
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, (std::size_t) alignment, "operator new");
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateOrNull (size, (std::size_t) alignment, "operator new[]");
}

void operator delete (void* memory) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory) noexcept
{
    release (memory, "operator delete[]");
}
// The compiler calls the nothrow deletes when a constructor throws after a nothrow new, so they
// have to release memory just as the ordinary ones do.
void operator delete (void* memory, const std::nothrow_t&) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory, const std::nothrow_t&) noexcept
{
    release (memory, "operator delete[]");
}
// The size goes unused because the allocator keeps track of each block's size itself. The sized
// forms are still replaced so that deletes the compiler routes to them are noted under the right
// name.
void operator delete (void* memory, std::size_t) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    release (memory, "operator delete[]");
}
// The alignment can be ignored for the same reason: __libc_free needs only the pointer, even for a
// block that came from memalign.
void operator delete (void* memory, std::align_val_t) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    release (memory, "operator delete[]");
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    release (memory, "operator delete[]");
}
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (memory, "operator delete");
}
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (memory, "operator delete[]");
}

//==================================================================================================
extern "C"
{
    // The malloc family.
    void* malloc (size_t size) noexcept
    {
        // Noted before the attempt, so a request that fails is counted too. The same order holds
        // in the other allocation functions here.
        note (kindAllocation, "malloc");
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        note (kindAllocation, "calloc");
        // The two factors are handed on unmultiplied, which leaves the check for an overflowing
        // product to the C library.
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        // Counts as one allocation whatever the call does, whether it grows, shrinks, moves or
        // frees the block. No deallocation is recorded for the old block.
        note (kindAllocation, "realloc");
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        release (pointer, "free");
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        note (kindAllocation, "memalign");
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        note (kindAllocation, "aligned_alloc");
        // Shares memalign's entry point, so no check of the alignment or of the size against it is
        // made at this level.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        // Comes before the argument check, so a call rejected with EINVAL still counts as an
        // allocation.
        note (kindAllocation, "posix_memalign");

        // The alignment must be a power of two and a multiple of the pointer size. With 8-byte
        // pointers, 4 fails the remainder test, 24 passes it but fails the last one because 24 &
        // 23 is 16, and 64 passes both.
        if (alignment == 0 || alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* memory = __libc_memalign (alignment, size);

        // posix_memalign reports failure through its return value, and *result is left untouched
        // on both error paths.
        if (memory == nullptr)
            return ENOMEM;

        *result = memory;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        note (kindAllocation, "valloc");
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        note (kindAllocation, "pvalloc");
        return __libc_pvalloc (size);
    }

    //==================================================================================================
    // Locks and waits.
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        // Counted on every call from an armed thread, even when the mutex is free and no waiting
        // takes place: the guard records that a lock was used, not that it blocked. The unlock
        // functions are not replaced.
        note (kindLock, "pthread_mutex_lock");
        return nextMutexLock.get() (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        // The try forms count as locks as well, whether or not they obtain the lock.
        note (kindLock, "pthread_mutex_trylock");
        return nextMutexTryLock.get() (mutex);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* timeout) noexcept
    {
        note (kindLock, "pthread_mutex_timedlock");
        return nextMutexTimedLock.get() (mutex, timeout);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
    {
        note (kindLock, "pthread_rwlock_rdlock");
        return nextReadLock.get() (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
    {
        note (kindLock, "pthread_rwlock_wrlock");
        return nextWriteLock.get() (lock);
    }

    int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
    {
        note (kindLock, "pthread_rwlock_tryrdlock");
        return nextTryReadLock.get() (lock);
    }

    int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
    {
        note (kindLock, "pthread_rwlock_trywrlock");
        return nextTryWriteLock.get() (lock);
    }

    int pthread_rwlock_timedrdlock (pthread_rwlock_t* lock, const struct timespec* timeout) noexcept
    {
        note (kindLock, "pthread_rwlock_timedrdlock");
        return nextTimedReadLock.get() (lock, timeout);
    }

    int pthread_rwlock_timedwrlock (pthread_rwlock_t* lock, const struct timespec* timeout) noexcept
    {
        note (kindLock, "pthread_rwlock_timedwrlock");
        return nextTimedWriteLock.get() (lock, timeout);
    }

    int pthread_spin_lock (pthread_spinlock_t* lock) noexcept
    {
        note (kindLock, "pthread_spin_lock");
        return nextSpinLock.get() (lock);
    }

    int pthread_spin_trylock (pthread_spinlock_t* lock) noexcept
    {
        note (kindLock, "pthread_spin_trylock");
        return nextSpinTryLock.get() (lock);
    }

    // Not noexcept, unlike the mutex functions above. This is a cancellation point, and glibc
    // cancels a thread by unwinding its stack, which would end the program at a noexcept boundary.
    // The same applies to sem_wait, read, poll and the other blocking calls declared this way.
    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        note (kindLock, "pthread_cond_wait");
        return nextCondWait.get() (condition, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* timeout)
    {
        note (kindLock, "pthread_cond_timedwait");
        return nextCondTimedWait.get() (condition, mutex, timeout);
    }

    int sem_wait (sem_t* semaphore)
    {
        note (kindLock, "sem_wait");
        return nextSemWait.get() (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const struct timespec* timeout)
    {
        note (kindLock, "sem_timedwait");
        return nextSemTimedWait.get() (semaphore, timeout);
    }

    // Returns at once instead of waiting and is no cancellation point, so it can be noexcept where
    // sem_wait cannot.
    int sem_trywait (sem_t* semaphore) noexcept
    {
        note (kindLock, "sem_trywait");
        return nextSemTryWait.get() (semaphore);
    }

    // Waking a waiting thread is a system call whenever someone waits.
    int pthread_cond_signal (pthread_cond_t* condition) noexcept
    {
        // The wrapper cannot see whether anyone is waiting, so each signal from an armed thread is
        // counted, including those that would not enter the kernel.
        note (kindSystemCall, "pthread_cond_signal");
        return nextCondSignal.get() (condition);
    }

    int pthread_cond_broadcast (pthread_cond_t* condition) noexcept
    {
        note (kindSystemCall, "pthread_cond_broadcast");
        return nextCondBroadcast.get() (condition);
    }

    int sem_post (sem_t* semaphore) noexcept
    {
        note (kindSystemCall, "sem_post");
        return nextSemPost.get() (semaphore);
    }

    //==================================================================================================
    // I/O, sleeping and yielding. A framework message post, for one, takes a lock and writes a byte
    // to a socket.
    ssize_t read (int descriptor, void* data, size_t size)
    {
        // Both the note and the first lookup happen before the real call, so the errno it sets
        // reaches the caller unchanged. Keep that order in the wrappers that report errors through
        // errno.
        note (kindSystemCall, "read");
        return nextRead.get() (descriptor, data, size);
    }

    ssize_t write (int descriptor, const void* data, size_t size)
    {
        note (kindSystemCall, "write");
        return nextWrite.get() (descriptor, data, size);
    }

    ssize_t writev (int descriptor, const struct iovec* vectors, int count)
    {
        note (kindSystemCall, "writev");
        return nextWritev.get() (descriptor, vectors, count);
    }

    ssize_t send (int socket, const void* data, size_t size, int flags)
    {
        note (kindSystemCall, "send");
        return nextSend.get() (socket, data, size, flags);
    }

    // send, sendto and sendmsg are separate symbols in the C library, so each needs its own
    // replacement for its callers to be noted.
    ssize_t sendto (int socket, const void* data, size_t size, int flags, const struct sockaddr* address,
                    socklen_t addressLength)
    {
        note (kindSystemCall, "sendto");
        return nextSendTo.get() (socket, data, size, flags, address, addressLength);
    }

    ssize_t sendmsg (int socket, const struct msghdr* message, int flags)
    {
        note (kindSystemCall, "sendmsg");
        return nextSendMsg.get() (socket, message, flags);
    }

    int poll (struct pollfd* descriptors, nfds_t count, int timeout)
    {
        note (kindSystemCall, "poll");
        return nextPoll.get() (descriptors, count, timeout);
    }

    int open (const char* path, int flags, ...)
    {
        note (kindSystemCall, "open");
        va_list args;
        va_start (args, flags);
        // A variadic call cannot be forwarded as it stands, so the optional mode is read out and
        // passed on explicitly. When the flags do not ask for one it is 0, and the real open
        // ignores it.
        const auto mode = modeArgument (flags, args);
        va_end (args);
        return nextOpen.get() (path, flags, mode);
    }

    // Code built with 64-bit file offsets may be linked to the 64-suffixed names instead of the
    // plain ones, so those are replaced alongside them.
    int open64 (const char* path, int flags, ...)
    {
        note (kindSystemCall, "open64");
        va_list args;
        va_start (args, flags);
        const auto mode = modeArgument (flags, args);
        va_end (args);
        return nextOpen64.get() (path, flags, mode);
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        note (kindSystemCall, "openat");
        va_list args;
        // va_start must name the last fixed parameter. That is flags here too, although openat has
        // the folder descriptor in front.
        va_start (args, flags);
        const auto mode = modeArgument (flags, args);
        va_end (args);
        return nextOpenAt.get() (folder, path, flags, mode);
    }

    int openat64 (int folder, const char* path, int flags, ...)
    {
        note (kindSystemCall, "openat64");
        va_list args;
        va_start (args, flags);
        const auto mode = modeArgument (flags, args);
        va_end (args);
        return nextOpenAt64.get() (folder, path, flags, mode);
    }

    FILE* fopen (const char* path, const char* mode)
    {
        // Noting fopen before forwarding makes it the offender's name, even if the library then
        // allocates its stream through the malloc above and raises the allocation count as well.
        note (kindSystemCall, "fopen");
        return nextFopen.get() (path, mode);
    }

    FILE* fopen64 (const char* path, const char* mode)
    {
        note (kindSystemCall, "fopen64");
        return nextFopen64.get() (path, mode);
    }

    int close (int descriptor)
    {
        note (kindSystemCall, "close");
        return nextClose.get() (descriptor);
    }

    int nanosleep (const struct timespec* duration, struct timespec* remaining)
    {
        // Counted whatever the duration, so a zero-length sleep is noted too.
        note (kindSystemCall, "nanosleep");
        return nextNanosleep.get() (duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        note (kindSystemCall, "usleep");
        return nextUsleep.get() (microseconds);
    }

    int sched_yield() noexcept
    {
        note (kindSystemCall, "sched_yield");
        // The first pair of parentheses fetches the real function and the second calls it.
        return nextSchedYield.get()();
    }
} // extern "C"

#endif
