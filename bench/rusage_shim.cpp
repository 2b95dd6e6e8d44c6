// Loaded into mgx with LD_PRELOAD by merge_bench, to tell the CPU time of the
// mgx process itself: the archivers are its children, so the rusage that
// wait4 gives the benchmark holds theirs too. At mgx's exit this writes
// getrusage(RUSAGE_SELF), user and system time in microseconds, to the file
// named by MGX_BENCH_RUSAGE_FILE. At load it takes both variables out of the
// environment, so that mgx neither logs them nor hands them to the archivers.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char g_usage_file[4096];
pid_t g_mgx = 0;

__attribute__((constructor)) void take_environment() {
    const char* file = std::getenv("MGX_BENCH_RUSAGE_FILE");
    if (file != nullptr && std::strlen(file) < sizeof g_usage_file) {
        std::strcpy(g_usage_file, file);
        g_mgx = getpid();
    }
    unsetenv("MGX_BENCH_RUSAGE_FILE");
    unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) void write_usage() {
    // Only the mgx process itself, never a child that ends without exec.
    if (g_mgx == 0 || getpid() != g_mgx) return;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return;
    char line[64];
    const int size = std::snprintf(
        line, sizeof line, "%lld %lld\n",
        static_cast<long long>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec,
        static_cast<long long>(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec);
    const int file = open(g_usage_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    if (size > 0) {
        const ssize_t written = write(file, line, static_cast<std::size_t>(size));
        static_cast<void>(written);
    }
    close(file);
}

}  // namespace
