#include "cli/interrupt.h"

#include <csignal>
#include <unistd.h>

namespace velmo {
namespace {

// The number of the first stopping signal; 0 until one arrives.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
  // A read from a stalled input may never return; let a second signal out.
  if (stopSignal != 0) _exit(128 + signal);
  stopSignal = signal;
}

void SetHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void IgnoreWriteSignals() {
  SetHandler(SIGPIPE, SIG_IGN, 0);
  SetHandler(SIGXFSZ, SIG_IGN, 0);
}

// Reads and writes carry on rather than fail with EINTR: the run stops
// between frames instead.
void CatchInterrupts() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) SetHandler(signal, OnStopSignal, SA_RESTART);
}

bool InterruptRequested() { return stopSignal != 0; }

int InterruptedStatus() { return 128 + (stopSignal != 0 ? stopSignal : SIGINT); }

std::string InterruptedText() {
  switch (stopSignal) {
    case SIGTERM:
      return "terminated (SIGTERM)";
    case SIGHUP:
      return "hung up (SIGHUP)";
    default:
      return "interrupted";
  }
}

}  // namespace velmo
