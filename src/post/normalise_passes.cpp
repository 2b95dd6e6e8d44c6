#include "post/normalise_passes.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace post {

namespace {
constexpr std::size_t k_block = 64;

// The spoiled bits of the block at `at`, moving `next` past it when the list
// has it.
std::uint64_t spoiled_at(const PairBlock*& next, std::size_t at) {
    if (next->base != at) return 0;
    return (next++)->spoiled;
}

// Gathers `count` bytes (at most a block) one at a time. Every byte is stored
// and the count advances only for the kept ones, so the loop has no branch on
// the data; `out` may be `bytes` or lie before them.
std::size_t gather_bytes(const std::uint8_t* bytes, std::size_t count, std::uint64_t spoiled,
                         std::uint8_t* out) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        out[kept] = byte;
        kept += static_cast<std::size_t>((byte > 0x20 ? 1u : 0u) & ~(spoiled >> i) & 1u);
    }
    return kept;
}

std::size_t gather_bytewise(const std::uint8_t* text, std::size_t from, std::size_t end,
                            const PairBlock* spoiled, std::uint8_t* out) {
    std::size_t kept = 0;
    for (std::size_t at = from; at < end; at += k_block) {
        const std::uint64_t drop = spoiled_at(spoiled, at);
        kept += gather_bytes(text + at, std::min(k_block, end - at), drop, out + kept);
    }
    return kept;
}

#if defined(__x86_64__)
// Sixteen bytes at a time with SSSE3's byte shuffle: the kept bytes of each
// half are gathered by a shuffle whose pattern a table gives for the half's
// 8-bit mask. Every store lies inside the sixteen bytes just read, or before
// them, so nothing behind the text is written.
struct GatherTable {
    std::uint8_t lanes[256][8];
    std::uint8_t count[256];
};

constexpr GatherTable make_gather_table() {
    GatherTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint8_t count = 0;
        for (std::uint8_t lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1u) != 0) table.lanes[mask][count++] = lane;
        }
        table.count[mask] = count;
    }
    return table;
}
constexpr GatherTable k_gather = make_gather_table();

__attribute__((target("ssse3"))) std::size_t gather_16_ssse3(const std::uint8_t* bytes,
                                                             std::uint64_t spoiled,
                                                             std::uint8_t* out) {
    // Unsigned b > 0x20 as a signed comparison of b ^ 0x80 with 0x20 ^ 0x80.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i blank = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    __m128i lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    const auto mask = static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(lanes, bias), blank))) &
                      ~static_cast<unsigned>(spoiled);
    const unsigned low = mask & 0xFFu;
    const unsigned high = (mask >> 8) & 0xFFu;
    std::int64_t pattern = 0;
    std::memcpy(&pattern, k_gather.lanes[low], sizeof pattern);
    const std::int64_t low_bytes =
        _mm_cvtsi128_si64(_mm_shuffle_epi8(lanes, _mm_cvtsi64_si128(pattern)));
    std::memcpy(&pattern, k_gather.lanes[high], sizeof pattern);
    const std::int64_t high_bytes = _mm_cvtsi128_si64(
        _mm_shuffle_epi8(lanes, _mm_add_epi8(_mm_cvtsi64_si128(pattern), _mm_set1_epi8(8))));
    std::memcpy(out, &low_bytes, sizeof low_bytes);
    std::memcpy(out + k_gather.count[low], &high_bytes, sizeof high_bytes);
    return std::size_t{k_gather.count[low]} + k_gather.count[high];
}

__attribute__((target("ssse3"))) std::size_t gather_ssse3(const std::uint8_t* text,
                                                          std::size_t from, std::size_t end,
                                                          const PairBlock* spoiled,
                                                          std::uint8_t* out) {
    std::size_t kept = 0;
    for (std::size_t at = from; at < end; at += k_block) {
        std::uint64_t drop = spoiled_at(spoiled, at);
        const std::size_t stop = at + std::min(k_block, end - at);
        std::size_t i = at;
        for (; stop - i >= 16; i += 16, drop >>= 16) {
            kept += gather_16_ssse3(text + i, drop, out + kept);
        }
        kept += gather_bytes(text + i, stop - i, drop, out + kept);
    }
    return kept;
}

bool has_ssse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

#define MGX_AVX512 "avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt"

// A block of 64 at once: the kept bytes are compressed to the front of a
// register and stored whole, which writes only over bytes already read (or
// the free room of `out`); a last, shorter block is read and stored under a
// mask.
__attribute__((target(MGX_AVX512))) std::size_t gather_avx512(const std::uint8_t* text,
                                                              std::size_t from, std::size_t end,
                                                              const PairBlock* spoiled,
                                                              std::uint8_t* out) {
    const __m512i blank = _mm512_set1_epi8(0x20);
    std::size_t kept = 0;
    std::size_t at = from;
    for (; end - at >= k_block; at += k_block) {
        const std::uint64_t drop = spoiled_at(spoiled, at);
        const __m512i bytes = _mm512_loadu_si512(text + at);
        const __mmask64 keep = _mm512_cmpgt_epu8_mask(bytes, blank) & ~drop;
        _mm512_storeu_si512(out + kept, _mm512_maskz_compress_epi8(keep, bytes));
        kept += static_cast<std::size_t>(_mm_popcnt_u64(keep));
    }
    if (at == end) return kept;
    const std::uint64_t drop = spoiled_at(spoiled, at);
    const __m512i bytes =
        _mm512_maskz_loadu_epi8(_bzhi_u64(~std::uint64_t{0}, end - at), text + at);
    const __mmask64 keep = _mm512_cmpgt_epu8_mask(bytes, blank) & ~drop;
    const auto count = static_cast<std::size_t>(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(out + kept, _bzhi_u64(~std::uint64_t{0}, count),
                            _mm512_maskz_compress_epi8(keep, bytes));
    return kept + count;
}

// The bytes of `first` that are `a` and whose next bytes, in `second`, are
// `b`: the second bytes compared only where the first ones match.
__attribute__((target(MGX_AVX512))) inline std::uint64_t pair_avx512(__m512i first, __m512i second,
                                                                     char a, char b) {
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8(a)), second,
                                       _mm512_set1_epi8(b));
}

// The pairs " *", "--", "~~" and ".." that begin at the bytes of `first`.
__attribute__((target(MGX_AVX512))) inline std::uint64_t pairs_avx512(__m512i first,
                                                                      __m512i second) {
    return pair_avx512(first, second, ' ', '*') | pair_avx512(first, second, '-', '-') |
           pair_avx512(first, second, '~', '~') | pair_avx512(first, second, '.', '.');
}

// Notes a block's pairs before its first NUL, if it has one, and the limit
// that NUL sets; true when it ends the scan.
bool note_block(std::size_t at, std::uint64_t pairs, std::uint64_t nuls, PairBlock* blocks,
                PairScan& scan) {
    const std::uint64_t before_nul = (nuls & (std::uint64_t{0} - nuls)) - 1;
    blocks[scan.blocks] = {pairs & before_nul, 0, static_cast<std::uint32_t>(at)};
    scan.blocks += pairs & before_nul ? 1 : 0;
    if (nuls == 0) return false;
    scan.limit = at + static_cast<std::size_t>(__builtin_ctzll(nuls));
    return true;
}

__attribute__((target(MGX_AVX512))) PairScan scan_avx512(const std::uint8_t* text, std::size_t from,
                                                         std::size_t end, PairBlock* blocks) {
    PairScan scan{0, end};
    std::size_t at = from;
    bool stopped = false;
    // The second bytes are read one further on, so a whole block needs one more byte.
    for (; !stopped && end - at > k_block; at += k_block) {
        const __m512i first = _mm512_loadu_si512(text + at);
        const __m512i second = _mm512_loadu_si512(text + at + 1);
        stopped = note_block(at, pairs_avx512(first, second), _mm512_testn_epi8_mask(first, first),
                             blocks, scan);
    }
    if (!stopped && at < end) {
        const std::uint64_t inside = _bzhi_u64(~std::uint64_t{0}, end - at);
        const __m512i first = _mm512_maskz_loadu_epi8(inside, text + at);
        const __m512i second = _mm512_maskz_loadu_epi8(inside >> 1, text + at + 1);
        note_block(at, pairs_avx512(first, second), _mm512_testn_epi8_mask(first, first) & inside,
                   blocks, scan);
    }
    blocks[scan.blocks] = {0, 0, k_no_base};
    return scan;
}

// Control lines are short: a masked load and a compare find their ends at less
// cost than a call of memchr.
__attribute__((target(MGX_AVX512))) std::size_t find_cr_avx512(const std::uint8_t* text,
                                                               std::size_t from, std::size_t end) {
    const __m512i cr = _mm512_set1_epi8(0x0D);
    for (std::size_t at = from; at < end; at += k_block) {
        const std::uint64_t inside =
            end - at >= k_block ? ~std::uint64_t{0} : _bzhi_u64(~std::uint64_t{0}, end - at);
        const std::uint64_t hits =
            _mm512_mask_cmpeq_epi8_mask(inside, _mm512_maskz_loadu_epi8(inside, text + at), cr);
        if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctzll(hits));
    }
    return end;
}

#define MGX_AVX2 "avx2,bmi,bmi2,popcnt"

__attribute__((target(MGX_AVX2))) inline __m256i pair_avx2(__m256i first, __m256i second, char a,
                                                           char b) {
    return _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(a)),
                            _mm256_cmpeq_epi8(second, _mm256_set1_epi8(b)));
}

// The pairs and the NULs of 32 bytes, as scan_avx512 finds them in 64.
__attribute__((target(MGX_AVX2))) inline std::uint64_t pairs_avx2(const std::uint8_t* at,
                                                                  std::uint64_t& nuls) {
    __m256i first;
    __m256i second;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&second, at + 1, sizeof second);
    const __m256i hits = _mm256_or_si256(
        _mm256_or_si256(pair_avx2(first, second, ' ', '*'), pair_avx2(first, second, '-', '-')),
        _mm256_or_si256(pair_avx2(first, second, '~', '~'), pair_avx2(first, second, '.', '.')));
    nuls = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_setzero_si256())));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

__attribute__((target(MGX_AVX2))) std::uint64_t block_avx2(const std::uint8_t* at,
                                                           std::uint64_t& nuls) {
    std::uint64_t high_nuls = 0;
    const std::uint64_t pairs = pairs_avx2(at, nuls) | pairs_avx2(at + 32, high_nuls) << 32;
    nuls |= high_nuls << 32;
    return pairs;
}

__attribute__((target(MGX_AVX2))) PairScan scan_avx2(const std::uint8_t* text, std::size_t from,
                                                     std::size_t end, PairBlock* blocks) {
    PairScan scan{0, end};
    std::size_t at = from;
    bool stopped = false;
    std::uint64_t nuls = 0;
    for (; !stopped && end - at > k_block; at += k_block) {
        const std::uint64_t pairs = block_avx2(text + at, nuls);
        stopped = note_block(at, pairs, nuls, blocks, scan);
    }
    if (!stopped && at < end) {
        // The last bytes in a copy with zeros behind them, which make no pair.
        std::uint8_t last[2 * k_block] = {};
        std::memcpy(last, text + at, end - at);
        const std::uint64_t pairs = block_avx2(last, nuls);
        note_block(at, pairs, nuls & _bzhi_u64(~std::uint64_t{0}, end - at), blocks, scan);
    }
    blocks[scan.blocks] = {0, 0, k_no_base};
    return scan;
}
#endif
}  // namespace

VectorLevel best_vector_level() {
#if defined(__x86_64__)
    static const VectorLevel best = [] {
        __builtin_cpu_init();
        const bool bit_instructions = __builtin_cpu_supports("bmi") != 0 &&
                                      __builtin_cpu_supports("bmi2") != 0 &&
                                      __builtin_cpu_supports("popcnt") != 0;
        if (bit_instructions && __builtin_cpu_supports("avx512f") != 0 &&
            __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0)
            return VectorLevel::avx512;
        if (bit_instructions && __builtin_cpu_supports("avx2") != 0) return VectorLevel::avx2;
        return VectorLevel::none;
    }();
    return best;
#else
    return VectorLevel::none;
#endif
}

PairScan scan_pairs(VectorLevel level, const std::uint8_t* text, std::size_t from, std::size_t end,
                    PairBlock* blocks) {
#if defined(__x86_64__)
    if (level == VectorLevel::avx512) return scan_avx512(text, from, end, blocks);
    return scan_avx2(text, from, end, blocks);
#else
    (void)level, (void)text, (void)from, (void)blocks;
    return {0, end};
#endif
}

std::size_t find_cr(VectorLevel level, const std::uint8_t* text, std::size_t from,
                    std::size_t end) {
#if defined(__x86_64__)
    if (level == VectorLevel::avx512) return find_cr_avx512(text, from, end);
#else
    (void)level;
#endif
    const void* cr = from < end ? std::memchr(text + from, 0x0D, end - from) : nullptr;
    return cr == nullptr ? end
                         : static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - text);
}

std::size_t gather_visible(VectorLevel level, const std::uint8_t* text, std::size_t from,
                           std::size_t end, const PairBlock* spoiled, std::uint8_t* out) {
#if defined(__x86_64__)
    if (level == VectorLevel::avx512) return gather_avx512(text, from, end, spoiled, out);
    if (has_ssse3()) return gather_ssse3(text, from, end, spoiled, out);
#else
    (void)level;
#endif
    return gather_bytewise(text, from, end, spoiled, out);
}

}  // namespace post
