#pragma once
// How the velmo tool reacts to signals.

#include <string>

namespace velmo {

// Ignores SIGPIPE and SIGXFSZ, so that a reader going away and a file
// reaching the size limit of the process (ulimit -f) show up as write errors
// (EPIPE, EFBIG) that the outputs report, instead of ending the process.
void IgnoreWriteSignals();

// Catches SIGINT, SIGTERM and SIGHUP: the first of them asks the run to stop
// (InterruptRequested turns true), a second ends the process at once with
// 128 + its number.
void CatchInterrupts();

// True once one of those signals has arrived after CatchInterrupts.
bool InterruptRequested();

// 128 + the number of the signal that asked the run to stop: 130 for SIGINT
// (also before any), 143 for SIGTERM, 129 for SIGHUP.
int InterruptedStatus();

// How a message says that the run was stopped: "interrupted" for SIGINT,
// "terminated (SIGTERM)", "hung up (SIGHUP)".
std::string InterruptedText();

}  // namespace velmo
