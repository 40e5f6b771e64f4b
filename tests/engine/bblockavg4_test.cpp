// The processor probe and the two-pixel block average against its byte
// formula.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "engine/blurtest.h"

namespace {

using Pair = std::array<uint8, 8>;

// Works byte by byte with no carry between neighbours; sub1 applies to the first pixel's four
// bytes and sub2 to the second's, alpha included.
Pair Formula(const uint8* a, const uint8* b, const uint8* c, const uint8* d, int32 sub1, int32 sub2) {
    Pair out{};
    for (int n = 0; n < 8; ++n) {
        // Each byte is quartered before adding, so the low two bits of every source are lost: four
        // bytes of 3 give 0, not 3. The sum is at most 4 x 63 = 252 and fits a byte.
        const int sum = (a[n] >> 2) + (b[n] >> 2) + (c[n] >> 2) + (d[n] >> 2);
        // The mask turns -256 + 9 into 9 and -1 into 255, which exceeds any possible sum and so
        // clears the byte.
        const int s = (n < 4 ? sub1 : sub2) & 0xFF;
        out[n] = static_cast<uint8>(sum > s ? sum - s : 0);
    }
    return out;
}

Pair Average(const Pair& a, const Pair& b, const Pair& c, const Pair& d, int32 sub1, int32 sub2) {
    Pair out;
    // No expected byte in the tests that call this is 0xEE, so a byte that bblockavg4 leaves
    // unwritten fails the comparison.
    out.fill(0xEE);
    bblockavg4(out.data(), a.data(), b.data(), c.data(), d.data(), sub1, sub2);
    return out;
}

Pair Repeated(uint8 byte) {
    Pair p;
    p.fill(byte);
    return p;
}

TEST(BlockAverageTest, MatchesTheFormulaOnRandomUnalignedInput) {
    std::mt19937 random(7);
    // One buffer, the sources and destination at odd offsets within it.
    std::array<uint8, 64> bytes;
    for (int trial = 0; trial < 100000; ++trial) {
        for (uint8& b : bytes) b = static_cast<uint8>(random());
        // sub1 spans all 32 bits, negatives included, which exercises the low-byte rule; sub2
        // stays within 0..63, so many results remain above zero.
        const auto sub1 = static_cast<int32>(random());
        const auto sub2 = static_cast<int32>(random() % 64);
        // Each source covers eight bytes, the last ending at offset 38, and the output takes 43 to
        // 50, so writing it cannot alter a source.
        const uint8* a = bytes.data() + 1;
        const uint8* b = bytes.data() + 11;
        const uint8* c = bytes.data() + 21;
        const uint8* d = bytes.data() + 31;
        const Pair expected = Formula(a, b, c, d, sub1, sub2);
        uint8* out = bytes.data() + 43;
        bblockavg4(out, a, b, c, d, sub1, sub2);
        for (int n = 0; n < 8; ++n) ASSERT_EQ(out[n], expected[n]) << "trial " << trial << ", byte " << n;
    }
}

TEST(BlockAverageTest, EdgeValues) {
    struct Case {
        const char* what;
        uint8 source;
        int32 sub1;
        int32 sub2;
        uint8 first;   // bytes 0..3
        uint8 second;  // bytes 4..7
    };
    // White gives 4 x 63 = 252 (0xFC), less 10 is 0xF2 and less 9 is 0xF3. A source of 100 sums to
    // 4 x 25 = 100, leaving 0 and 1.
    const Case cases[] = {
        {"white, nothing subtracted", 0xFF, 0, 0, 0xFC, 0xFC},
        {"white, the wind's subtrahends", 0xFF, 10, 9, 0xF2, 0xF3},
        {"below 4 rounds to nothing", 3, 0, 0, 0, 0},
        {"below 4 with subtrahends", 3, 10, 9, 0, 0},
        {"subtrahend equal to the sum", 100, 100, 99, 0, 1},
        {"only the low byte of a subtrahend counts", 0xFF, 0x100 + 10, -256 + 9, 0xF2, 0xF3},
        {"a low byte of 255 clears everything", 0xFF, -1, 0xFF, 0, 0},
    };
    for (const Case& c : cases) {
        const Pair s = Repeated(c.source);
        const Pair out = Average(s, s, s, s, c.sub1, c.sub2);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(out[n], n < 4 ? c.first : c.second) << c.what << ", byte " << n;
    }
}

TEST(BlockAverageTest, EachSourceCountsAQuarterOfItsOwnByte) {
    // One source at a time, each byte distinct, so a mixed-up lane or a
    // carry between bytes shows.
    const Pair ramp = {0x03, 0x04, 0x07, 0x40, 0x7F, 0x80, 0xFD, 0xFF};
    const Pair zero{};
    // A wider shift without masking would push the low bits of 0x07 into the top of the byte
    // before it, giving 0xC1 instead of 1.
    const Pair expected = {0, 1, 1, 0x10, 0x1F, 0x20, 0x3F, 0x3F};
    EXPECT_EQ(Average(ramp, zero, zero, zero, 0, 0), expected);
    EXPECT_EQ(Average(zero, ramp, zero, zero, 0, 0), expected);
    EXPECT_EQ(Average(zero, zero, ramp, zero, 0, 0), expected);
    EXPECT_EQ(Average(zero, zero, zero, ramp, 0, 0), expected);
}

TEST(ProcessorProbeTest, ReportsMMXOnEveryX86Of64Bits) {
    const int result = hasmmx();
    // On 32-bit x86 this is the sole check, since the answer there depends on the processor.
    EXPECT_TRUE(result == 0 || result == 1);
#if defined(__x86_64__)
    EXPECT_EQ(result, 1);
#elif !defined(__i386__)
    EXPECT_EQ(result, 0);
#endif
}

}  // namespace
