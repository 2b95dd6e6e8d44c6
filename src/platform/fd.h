// A move-only owner of a file descriptor: the file is closed on every way out
// of the scope that holds it.
#pragma once

#include <utility>

#include "platform/files.h"

namespace platform {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int handle) : handle_(handle) {}
    Fd(Fd&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }

    int get() const { return handle_; }
    explicit operator bool() const { return handle_ >= 0; }
    // Gives up ownership without closing.
    int release() { return std::exchange(handle_, -1); }
    // Closes without looking at the result: for files only read, or on a way
    // out where a failure is reported already.
    void close() {
        if (handle_ >= 0) close_file(std::exchange(handle_, -1));
    }

  private:
    int handle_ = -1;
};

}  // namespace platform
