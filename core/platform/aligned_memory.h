#pragma once
// Memory aligned beyond what operator new promises: std::aligned_alloc, or _aligned_malloc on
// Windows, whose C library has no aligned_alloc.

#include <cstddef>

namespace velmo {

// size bytes aligned to alignment (a power of two that is a multiple of sizeof(void*); size
// a multiple of it), or null when there is no memory. Give them back with FreeAligned.
void* AllocateAligned(std::size_t alignment, std::size_t size);
// Gives back memory from AllocateAligned; null is allowed.
void FreeAligned(void* memory);

// For std::unique_ptr holding memory from AllocateAligned.
struct AlignedDeleter {
  void operator()(void* memory) const { FreeAligned(memory); }
};

}  // namespace velmo
