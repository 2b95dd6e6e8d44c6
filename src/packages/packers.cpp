#include "packages/packers.h"

#include <cstdlib>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "run/paths.h"

namespace packages {

using run::PackerKind;

namespace {

struct Programs {
    const char* dos_unpacker;
    const char* dos_packer;
    std::vector<const char*> native_unpack;  // every one must be found
    std::vector<const char*> native_pack;
};

Programs programs_of(PackerKind kind) {
    switch (kind) {
        case PackerKind::arj:
            return {"ARJ.EXE", "ARJ.EXE", {"arj"}, {"arj"}};
        case PackerKind::rar:
            return {"RAR.EXE", "RAR.EXE", {"bsdtar"}, {"rar"}};
        // jlha cannot report a failure, so packing also needs lhasa to check its archive.
        case PackerKind::lzh:
            return {"LHA.EXE", "LHA.EXE", {"lhasa"}, {"jlha", "lhasa"}};
        default:
            return {"PKUNZIP.EXE", "PKZIP.EXE", {"unzip"}, {"zip"}};
    }
}

bool all_found(const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (!platform::search_path(name)) return false;
    }
    return true;
}

bool side_available(PackerKind kind, Side side) {
    const Programs p = programs_of(kind);
    if (side == Side::unpack) {
        return platform::search_path(p.dos_unpacker).has_value() || all_found(p.native_unpack);
    }
    return platform::search_path(p.dos_packer).has_value() || all_found(p.native_pack);
}

std::string located(const char* name) { return platform::search_path(name).value_or(""); }

}  // namespace

bool packer_available(PackerKind kind, Side side) {
    if (kind == PackerKind::unknown) return true;
    if (kind == PackerKind::zip) {
        return side_available(kind, Side::unpack) && side_available(kind, Side::pack);
    }
    return side_available(kind, side);
}

PackerJob unpack_job(PackerKind kind, const std::string& package_path) {
    const Programs p = programs_of(kind);
    const std::string dir = run::k_source_dir;
    if (const std::optional<std::string> dos = platform::search_path(p.dos_unpacker)) {
        switch (kind) {
            case PackerKind::arj:
                return {*dos, {"e", package_path, dir}, "", false};
            case PackerKind::rar:
                return {*dos, {"e", package_path, dir + "/"}, "", false};
            case PackerKind::lzh:
                return {*dos, {"e", "-m", package_path, dir + "/", "*.*"}, "", false};
            default:
                return {*dos, {"-o", package_path, dir}, "", false};
        }
    }
    // Absolute paths: arj reads a leading '!' or '-' as something other than a name.
    const std::string package = platform::absolute_path(package_path);
    const std::string target = platform::absolute_path(dir);
    switch (kind) {
        case PackerKind::arj: {
            // arj adds ".arj" to a name without an extension; a trailing dot
            // tells it that the name has none.
            const std::string name = package.substr(package.rfind('/') + 1);
            const std::string archive =
                name.find('.') == std::string::npos ? package + "." : package;
            return {located("arj"), {"e", "-y", "-i", "-ht" + target, archive}, "", true};
        }
        case PackerKind::rar:
            return {located("bsdtar"),
                    {"-x", "--no-same-owner", "--no-same-permissions", "-f", package, "-C", target,
                     "-s", ",.*/,,"},
                    "",
                    true};
        case PackerKind::lzh:
            return {located("lhasa"), {"-efiqw=" + target, package}, "", true};
        default:
            return {located("unzip"), {"-qq", "-j", "-o", package, "-d", target}, "", true};
    }
}

PackerJob pack_job(PackerKind kind, const std::vector<std::string>& files, const std::string& out,
                   LhaMethod method) {
    const Programs p = programs_of(kind);
    const std::string pattern = std::string(run::k_dest_dir) + "/*.*";
    if (const std::optional<std::string> dos = platform::search_path(p.dos_packer)) {
        switch (kind) {
            case PackerKind::arj:
                return {*dos, {"a", "-e", "-jm", out, pattern}, "", false};
            case PackerKind::rar:
                return {*dos, {"a", "-ep", "-m5", out, pattern}, "", false};
            case PackerKind::lzh:
                return {*dos, {"a", "-m", out, pattern}, "", false};
            default:
                return {*dos, {"-a", "-ex", out, pattern}, "", false};
        }
    }
    const std::string target = platform::absolute_path(out);
    std::vector<std::string> paths;
    for (const std::string& name : files) {
        paths.push_back(platform::absolute_path(run::merge_path(run::k_dest_dir, name, "")));
    }
    PackerJob job;
    job.native = true;
    switch (kind) {
        case PackerKind::arj:
            job.program = located("arj");
            job.args = {"a", "-e", "-jm", "-2d", "-y", "-i", target};
            break;
        case PackerKind::rar:
            job.program = located("rar");
            job.args = {"a", "-ep", "-m5", target};
            break;
        case PackerKind::lzh:
            // jlha stores names as given, so it runs inside the directory.
            job.program = located("jlha");
            job.args = {method == LhaMethod::lh5 ? "c1o5q" : "c1o0q", target};
            job.args.insert(job.args.end(), files.begin(), files.end());
            job.work_dir = platform::absolute_path(run::k_dest_dir);
            return job;
        default:
            job.program = located("zip");
            // Its temporary file goes into the work directory, which is
            // emptied however the run ends, not beside the merged package.
            job.args = {"-j",  "-9", "-q",
                        "-X",  "-D", "-MM",
                        "-nw", "-b", platform::absolute_path(run::k_dest_dir),
                        target};
            break;
    }
    job.args.insert(job.args.end(), paths.begin(), paths.end());
    return job;
}

unsigned time_limit_base(const char* setting) {
    constexpr unsigned k_default_seconds = 60;
    if (setting == nullptr || *setting == '\0') return k_default_seconds;
    std::uint64_t value = 0;
    for (const char* c = setting; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return k_default_seconds;
        value = value * 10u + static_cast<unsigned>(*c - '0');
        if (value > 0xFFFFFFFFu) return k_default_seconds;
    }
    return value == 0 ? k_default_seconds : static_cast<unsigned>(value);
}

unsigned packer_time_limit(std::uint64_t input_bytes) {
    const std::uint64_t mebibytes = (input_bytes + (1u << 20) - 1) >> 20;
    const std::uint64_t seconds = time_limit_base(std::getenv("MGX_TIME_LIMIT")) + 2u * mebibytes;
    return seconds > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(seconds);
}

}  // namespace packages
