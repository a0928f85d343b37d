#include "cli/io/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velmo {
namespace {

// The mappings the SIGBUS handler knows, in a fixed table that it reads
// without a lock. A slot is free while its end is 0.
struct Slot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};
constexpr int kSlots = 64;
Slot slots[kSlots];
std::mutex slotMutex;  // taken to claim and free slots, never in the handler

struct sigaction previousAction;
std::once_flag handlerInstalled;

// Maps zero pages over a page of one of our mappings that lies past the file's
// end, so that the access that faulted reads zeros when it is retried, and marks
// the mapping. A SIGBUS anywhere else is the previous handler's (or kills the
// process as it would have).
void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (end == 0 || address < slot.begin.load(std::memory_order_relaxed) || address >= end) {
      continue;
    }
    const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
    if (mmap(page, pageSize, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) !=
        MAP_FAILED) {
      slot.faulted.store(true, std::memory_order_seq_cst);
      return;
    }
    break;
  }
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
    return;
  }
  // The fault repeats on return and takes the default action.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGBUS, &fallback, nullptr);
}

void InstallHandler() {
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

std::shared_ptr<FileMapping> FileMapping::Map(int fd, int64_t size) {
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
  std::call_once(handlerInstalled, InstallHandler);
  int free = -1;
  {
    std::lock_guard<std::mutex> lock(slotMutex);
    for (int i = 0; i < kSlots && free < 0; ++i) {
      if (slots[i].end.load(std::memory_order_relaxed) == 0) free = i;
    }
    if (free < 0) return nullptr;
    void* data = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return nullptr;
    // Frames are read in order, most of them once.
    madvise(data, static_cast<size_t>(size), MADV_SEQUENTIAL);
    Slot& slot = slots[free];
    slot.faulted.store(false, std::memory_order_relaxed);
    slot.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_relaxed);
    slot.end.store(reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(size),
                   std::memory_order_release);
    return std::shared_ptr<FileMapping>(
        new FileMapping(static_cast<const uint8_t*>(data), size, free));
  }
}

FileMapping::~FileMapping() {
  std::lock_guard<std::mutex> lock(slotMutex);
  // Out of the handler's table before the pages go: nothing touches them any more.
  slots[slot_].end.store(0, std::memory_order_release);
  munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
}

bool FileMapping::Faulted() const { return slots[slot_].faulted.load(std::memory_order_seq_cst); }

}  // namespace velmo
