// How a run ends: every exit status of MGX with its text, in one table, and
// the value that is thrown from wherever the run has to end.
#pragma once

#include <cstdint>
#include <string>

namespace run {

// The exit statuses; each one's number and text stand in the table of status.cpp.
enum class Status : std::uint8_t {
    normal,             // 0, "MGX <version> End Normal"
    no_file_name,       // 1
    seek_failed,        // 240
    open_failed,        // 241
    read_failed,        // 242
    write_failed,       // 243
    out_of_memory,      // 244
    too_many_areas,     // 245
    packing_failed,     // 246
    too_many_mix,       // 247
    too_many_messages,  // 248
    busy,               // 249: another run works in the directory
    left_behind,        // 250: not every package was merged
    wildcard_in_name,   // 255
    interrupted,        // 128 + the signal's number
};

// The end of a run, thrown by the step that meets it and caught once by the
// run sequence, which writes its lines and ends the process.
struct RunEnd {
    Status status = Status::normal;
    // A line that comes first, such as "<path>: <reason>\n", or empty.
    std::string detail;
    // The termination signal that ended an interrupted run.
    int signal = 0;
    // Whether the packer's output file holds the older merged package, which
    // the exit routine must then not delete.
    bool packing_file_kept = false;
};

// The exit status the process ends with.
int status_code(const RunEnd& end);
// "MGX: <text>, Return Code = <code>\n".
std::string end_line(const RunEnd& end);
// Whether the lines of this end go to MGX.LOG: not when another run owns it.
bool end_is_logged(Status status);

// Ends the run with `status`, after `detail` when it is not empty.
[[noreturn]] void end_run(Status status, std::string detail = {});
// Ends the run with `status` after the line "<path>: <the system's reason>".
[[noreturn]] void fail_on(const std::string& path, int error, Status status);

}  // namespace run
