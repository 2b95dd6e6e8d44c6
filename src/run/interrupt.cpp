/*
 * Turns a pending termination signal into a thrown RunEnd that carries the signal's number.
 */
#include "run/interrupt.h"

#include "platform/process.h"
#include "run/status.h"

namespace run {

void check_interrupt() {
    const int signal_number = platform::pending_signal();
    if (signal_number != 0) throw RunEnd{Status::interrupted, {}, signal_number};
}

}  // namespace run
