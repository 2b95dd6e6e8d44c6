#include "run/memory.h"

#include <new>

#include "platform/memory.h"
#include "run/log.h"
#include "run/run_state.h"

namespace run {

namespace {

constexpr std::size_t k_reserve_size = 64 * 1024;
char* g_reserve = nullptr;
bool g_handler_installed = false;

[[noreturn]] void out_of_memory(std::size_t request) {
    if (request != 0) {
        log_and_print(format("\nFree memory = %llu, Request = %llu\n",
                             static_cast<unsigned long long>(platform::available_memory()),
                             static_cast<unsigned long long>(request)));
    }
    fatal_exit("Error Allocate Memory", 244);
}

void on_out_of_memory() {
    delete[] g_reserve;
    g_reserve = nullptr;
    // A second failure while the messages are made must not come back here.
    std::set_new_handler(nullptr);
    out_of_memory(g_run.alloc_request);
}

}  // namespace

void install_out_of_memory_handler() {
    if (g_handler_installed) return;
    g_reserve = new char[k_reserve_size];
    std::set_new_handler(on_out_of_memory);
    g_handler_installed = true;
}

std::vector<std::uint8_t> checked_alloc(std::size_t size) {
    install_out_of_memory_handler();
    // Past the address space a vector throws length_error without asking
    // operator new.
    if (size > std::vector<std::uint8_t>().max_size()) out_of_memory(size);
    g_run.alloc_request = size;
    std::vector<std::uint8_t> block(size);
    g_run.alloc_request = 0;
    return block;
}

}  // namespace run
