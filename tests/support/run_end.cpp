/*
 * Runs a step under handlers that turn both ways of ending a run into one value, which the second
 * function announces and reduces to an exit status.
 */
#include "support/run_end.h"

#include <new>

#include "run/checked_alloc.h"
#include "run/log.h"

namespace testsupport {

std::optional<run::RunEnd> run_end_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const run::RunEnd& end) {
        return end;
    } catch (const std::bad_alloc& failure) {
        return run::allocation_end(failure);
    }
    return std::nullopt;
}

int end_status_of(const std::function<void()>& step) {
    const std::optional<run::RunEnd> end = run_end_of(step);
    if (!end) return -1;
    run::announce_end(*end);
    // Masked to 0..255, so no end can be mistaken for -1.
    return run::status_code(*end) & 0xFF;
}

}  // namespace testsupport
