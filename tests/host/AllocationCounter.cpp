#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>

// glibc's own allocator, exported under these names so that a replacement can forward to it.
extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* pointer, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
}

namespace
{
// Plain thread-locals with constant initialisation live in the executable's static TLS block: the
// allocator may be called before main and on any thread without allocating itself.
thread_local long allocationCount = 0;
thread_local int armedScopes = 0;

inline void noteAllocation() noexcept
{
    if (armedScopes > 0)
        ++allocationCount;
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();
        auto* pointer = __libc_memalign (alignment, size);

        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }
}

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : start (allocationCount)
{
    ++armedScopes;
}

ScopedAllocationCount::~ScopedAllocationCount() noexcept
{
    --armedScopes;
}

long ScopedAllocationCount::get() const noexcept
{
    return allocationCount - start;
}

bool allocationCounterIsInstalled() noexcept
{
    return dlsym (RTLD_DEFAULT, "malloc") == reinterpret_cast<void*> (&malloc);
}
