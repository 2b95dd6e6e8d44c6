/*
 * Ties each way a run can end to its number and text, and throws the value that ends it. `end_run`
 * and `fail_on` build that value; `status_code` and `end_line` later read it, both through the
 * same table, so the number printed and the number the process ends with have one source.
 */
#include "run/status.h"

#include <array>

#include "platform/files.h"
#include "run/format.h"
#include "run/shown_text.h"
#include "run/version.h"

namespace run {

namespace {

struct StatusEntry {
    Status status;
    int code;
    const char* text;  // nullptr for the normal end, whose text names the version
};

constexpr std::array k_statuses{
    StatusEntry{Status::normal, 0, nullptr},
    StatusEntry{Status::no_file_name, 1, "No FileName"},
    StatusEntry{Status::seek_failed, 240, "Error Seeking File"},
    StatusEntry{Status::open_failed, 241, "Error Opening File"},
    StatusEntry{Status::read_failed, 242, "Error Reading File"},
    StatusEntry{Status::write_failed, 243, "Error Writing File"},
    StatusEntry{Status::out_of_memory, 244, "Error Allocate Memory"},
    StatusEntry{Status::too_many_areas, 245, "Too Many Area to merge"},
    StatusEntry{Status::packing_failed, 246, "Error Packing File"},
    StatusEntry{Status::too_many_mix, 247, "Too Many Mix Record to Merge"},
    StatusEntry{Status::too_many_messages, 248, "Too Many Message in Area"},
    StatusEntry{Status::busy, 249, "Another MGX run works in this directory"},
    StatusEntry{Status::left_behind, 250, "Not every package was merged"},
    StatusEntry{Status::wildcard_in_name, 255, "FileName Can not use * or ?"},
    StatusEntry{Status::interrupted, 128, "Interrupted"},
};

// A status with no row gets the first one, so `normal` has to stay first and a new enumerator
// needs a row of its own.
const StatusEntry& entry_of(Status status) {
    for (const StatusEntry& entry : k_statuses) {
        if (entry.status == status) return entry;
    }
    return k_statuses.front();
}

}  // namespace

int status_code(const RunEnd& end) {
    const int code = entry_of(end.status).code;
    // SIGINT, number 2, gives 128 + 2 = 130.
    return end.status == Status::interrupted ? code + end.signal : code;
}

std::string end_line(const RunEnd& end) {
    const char* text = entry_of(end.status).text;
    // Held in a local because `text` may be null and the pointer from c_str() must last through
    // the call below.
    const std::string normal = format("MGX %s End Normal", k_version);
    return format("MGX: %s, Return Code = %d\n", text != nullptr ? text : normal.c_str(),
                  status_code(end) & 0xFF);
}

bool end_is_logged(Status status) { return status != Status::busy; }

// `packing_file_kept` keeps its default, false, so after an end thrown here the exit routine may
// delete the packer's output file.
void end_run(Status status, std::string detail) { throw RunEnd{status, std::move(detail), 0}; }

// A path that has already been through `shown` may be passed: its output holds nothing that a
// second pass would change.
void fail_on(const std::string& path, int error, Status status) {
    end_run(status, format("%s: %s\n", shown(path).c_str(), platform::error_text(error).c_str()));
}

}  // namespace run
