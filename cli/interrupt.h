// How the velmo tool reacts to signals.
#ifndef VELMO_CLI_INTERRUPT_H
#define VELMO_CLI_INTERRUPT_H

namespace velmo {

// Status of a run stopped by SIGINT (128 + the signal's number).
constexpr int kInterruptedStatus = 130;

// Ignores SIGPIPE, so that a reader going away shows up as a write error
// that the outputs report.
void IgnoreBrokenPipes();

// Catches SIGINT: the first asks the run to stop (InterruptRequested turns
// true), a second ends the process at once with status kInterruptedStatus.
void CatchInterrupts();

// True once SIGINT has arrived after CatchInterrupts.
bool InterruptRequested();

}  // namespace velmo

#endif
