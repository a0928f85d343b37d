/*
 * Wraps each platform's aligned allocator; on both branches memory must go back through
 * FreeAligned, since a block from _aligned_malloc cannot be given to free.
 */
#include "core/platform/aligned_memory.h"

#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace velmo {

#ifdef _WIN32
void* AllocateAligned(std::size_t alignment, std::size_t size) {
  return _aligned_malloc(size, alignment);
}
void FreeAligned(void* memory) { _aligned_free(memory); }
#else
void* AllocateAligned(std::size_t alignment, std::size_t size) {
  return std::aligned_alloc(alignment, size);
}
void FreeAligned(void* memory) { std::free(memory); }
#endif

}  // namespace velmo
