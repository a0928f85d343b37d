#include "cli/interrupt.h"

#include <csignal>
#include <unistd.h>

namespace velmo {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  // A read from a stalled input may never return; let a second Ctrl-C out.
  if (interrupted) _exit(kInterruptedStatus);
  interrupted = 1;
}

void SetHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void IgnoreBrokenPipes() { SetHandler(SIGPIPE, SIG_IGN, 0); }

// Reads and writes carry on rather than fail with EINTR: the run stops
// between frames instead.
void CatchInterrupts() { SetHandler(SIGINT, OnInterrupt, SA_RESTART); }

bool InterruptRequested() { return interrupted != 0; }

}  // namespace velmo
