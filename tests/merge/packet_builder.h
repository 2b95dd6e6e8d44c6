// Hand-built Blue Wave packets for the merge tests: records assembled byte by
// byte here (never by the code under test), a fresh work directory per test,
// and the per-package sequence of the package loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "merge/append.h"
#include "merge/area_list.h"
#include "merge/assemble.h"
#include "merge/reader_index.h"
#include "merge/single_area.h"
#include "run/log.h"
#include "run/paths.h"
#include "run/run_state.h"

namespace mgx_test {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

inline void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// `text` NUL-padded (or cut) to `width` bytes.
inline void put_text(Bytes& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0});
    }
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A 1230-byte INF header: `fill` everywhere but the two names.
inline Bytes inf_header(const std::string& login, const std::string& alias, std::uint8_t fill) {
    Bytes out(76, fill);
    put_text(out, login, 43);
    put_text(out, alias, 43);
    out.resize(1230, fill);
    return out;
}

// An 80-byte area record: number text in 6 bytes, then a 74-byte description.
inline Bytes inf_area(const std::string& number, const std::string& description) {
    Bytes out;
    put_text(out, number, 6);
    put_text(out, description, 74);
    return out;
}

inline Bytes mix_record(const std::string& number, unsigned count, unsigned personal,
                        std::uint32_t header_offset) {
    Bytes out;
    put_text(out, number, 6);
    put16(out, count);
    put16(out, personal);
    put32(out, header_offset);
    return out;
}

// A 186-byte message header; `tag` marks the carried bytes so records differ.
inline Bytes fti_record(const std::string& to_name, std::uint32_t text_offset,
                        std::uint32_t text_length, std::uint8_t tag) {
    Bytes out(36, tag);
    put_text(out, to_name, 36);
    out.resize(144, static_cast<std::uint8_t>(tag ^ 0x5A));
    put_text(out, "01 Jan 97  10:00:00", 20);
    out.resize(170, tag);
    put32(out, text_offset);
    put32(out, text_length);
    out.resize(186, static_cast<std::uint8_t>(tag + 1));
    return out;
}

inline void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_text(const fs::path& path) {
    const Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// One unpacked package: the files as they would lie in the source work directory.
struct Package {
    Bytes inf;
    Bytes mix;
    Bytes fti;
    Bytes dat;
    std::optional<Bytes> xti;
    std::optional<Bytes> new_files;
    fs::file_time_type inf_time = fs::file_time_type::clock::now();
};

inline const char* k_id = "MYBBS";
inline const fs::path k_source = "$$_S_$$.TMP";
inline const fs::path k_dest = "$$_D_$$.TMP";

inline fs::path source(const std::string& ext) {
    return k_source / (std::string(k_id) + "." + ext);
}
inline fs::path dest(const std::string& ext) { return k_dest / (std::string(k_id) + "." + ext); }
inline fs::path intermediate(const std::string& ext) { return k_dest / ("$$_T_$$." + ext); }

// Empties the source work directory and lays the package's files there.
inline void unpack(const Package& package) {
    for (const auto& entry : fs::directory_iterator(k_source)) fs::remove_all(entry.path());
    write_bytes(source("INF"), package.inf);
    write_bytes(source("MIX"), package.mix);
    write_bytes(source("FTI"), package.fti);
    write_bytes(source("DAT"), package.dat);
    if (package.xti) write_bytes(source("XTI"), *package.xti);
    if (package.new_files) write_bytes(k_source / "NewFiles.BW", *package.new_files);
    fs::last_write_time(source("INF"), package.inf_time);
}

// The per-package steps of the package loop, for a package already unpacked.
inline run::PacketFiles unpacked_files() {
    return run::find_packet_files(k_source.string(), run::g_run.packet_id);
}

inline void merge_unpacked() {
    run::RunState& state = run::g_run;
    const run::PacketFiles files = unpacked_files();
    merge::merge_package_areas(files);
    if (state.switches.A != 0) {
        state.dat_base = merge::copy_single_area(files, state.dat_base);
        return;
    }
    state.dat_base = merge::append_package_dat(files);
    state.fti_base = merge::append_package_fti(files, state.dat_base);
    merge::append_package_mix(files, state.fti_base);
    if (state.switches.X != 0) merge::append_package_xti(files);
    if (state.switches.N != 0) merge::append_new_files(files);
}

inline void merge_package(const Package& package) {
    unpack(package);
    merge_unpacked();
}

// The end of the loop: the merged INF, MIX, FTI (and XTI) written.
inline void finish() {
    if (run::g_run.switches.A != 0) {
        merge::finish_single_area();
    } else {
        merge::assemble_merged_packet();
    }
    merge::release_area_list();
}

// A fresh temporary directory as the current directory, with both work
// directories and a reset run state for packet ID MYBBS.
class MergeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("mgx-merge-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        fs::create_directory(k_source);
        fs::create_directory(k_dest);
        run::reset_run_state();
        run::g_run.packet_id = k_id;
        run::g_run.area_index_table.reserve(65516);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    static std::string log_text() { return read_text("MGX.LOG"); }

    fs::path previous_;
    fs::path dir_;
};

}  // namespace mgx_test
