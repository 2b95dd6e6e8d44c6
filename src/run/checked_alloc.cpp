#include "run/checked_alloc.h"

#include "platform/memory.h"
#include "run/format.h"

namespace run {

namespace {

constexpr std::size_t k_reserve_size = 64 * 1024;
char* g_reserve = nullptr;

void on_out_of_memory() {
    delete[] g_reserve;
    g_reserve = nullptr;
    // A second failure while the lines are made must not come back here.
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

void install_out_of_memory_handler() {
    // Once spent, the reserve is taken anew, for a process that runs again.
    if (g_reserve != nullptr) return;
    g_reserve = new char[k_reserve_size];
    std::set_new_handler(on_out_of_memory);
}

std::vector<std::uint8_t> checked_alloc(std::size_t size) {
    install_out_of_memory_handler();
    // Past the address space a vector throws length_error without asking
    // operator new.
    if (size > std::vector<std::uint8_t>().max_size()) throw AllocationFailed(size);
    try {
        return std::vector<std::uint8_t>(size);
    } catch (const std::bad_alloc&) {
        throw AllocationFailed(size);
    }
}

std::unique_ptr<std::uint8_t[]> checked_alloc_unzeroed(std::size_t size) {
    install_out_of_memory_handler();
    try {
        return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
    } catch (const std::bad_alloc&) {
        throw AllocationFailed(size);
    }
}

RunEnd allocation_end(const std::bad_alloc& failure) {
    RunEnd end{Status::out_of_memory, {}, 0};
    if (const auto* failed = dynamic_cast<const AllocationFailed*>(&failure)) {
        end.detail = format("\nFree memory = %llu, Request = %llu\n",
                            static_cast<unsigned long long>(platform::available_memory()),
                            static_cast<unsigned long long>(failed->request));
    }
    return end;
}

}  // namespace run
