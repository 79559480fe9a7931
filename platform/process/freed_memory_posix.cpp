#include "platform/process/freed_memory.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void return_freed_memory()
{
#if defined(__GLIBC__)
    // Blocks below the allocator's mapping threshold return to its free lists,
    // where they would stay held by the process.
    ::malloc_trim(0);
#endif
}
