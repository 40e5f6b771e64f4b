/*
 * Checks the real FFT against a DFT summed term by term in double precision, slow but plain enough
 * to serve as the reference. The same pseudo-random samples go through both, and the bins are
 * compared without any scaling between them. The choice of a fast size is tested apart, against a
 * table of minimums.
 */
#include "host/analysis/RealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// A minimum that already qualifies comes back unchanged (8192); otherwise the next one up is
// expected, as 4097 gives 4320 = 2^5 * 3^3 * 5.
TEST(FastFftSize, IsTheNextEvenSizeWithOnlyFactors2And3And5) {
    struct Case {
        int minimum;
        int size;
    };
    // The padded windows at 8, 32, 44.1, 48, 96 and 192 kHz, and the edges.
    for (const Case& c :
         {Case{1, 2}, Case{2, 2}, Case{7, 8}, Case{32, 32}, Case{1486, 1500}, Case{4097, 4320},
          Case{5944, 6000}, Case{8192, 8192}, Case{8916, 9000}, Case{17832, 18000}, Case{35664, 36000}})
        EXPECT_EQ(host::FastFftSize(c.minimum), c.size) << c.minimum;
}

std::vector<std::complex<double>> DirectDft(const std::vector<float>& samples) {
    const size_t n = samples.size();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    // `k * i % n` keeps the angle within one turn. The factor repeats every n steps, so the sum is
    // the same and no precision goes into large angles.
    for (size_t k = 0; k < bins.size(); ++k)
        for (size_t i = 0; i < n; ++i)
            bins[k] += static_cast<double>(samples[i]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * i % n) /
                                           static_cast<double>(n));
    return bins;
}

TEST(RealFft, StartsZeroedMatchesADirectDftUnscaledAndKeepsItsInput) {
    for (int size : {30, 32, 90}) {
        host::RealFft fft(size);
        ASSERT_EQ(fft.Input().size(), static_cast<size_t>(size));
        ASSERT_EQ(fft.Output().size(), static_cast<size_t>(size / 2 + 1));
        EXPECT_TRUE(std::all_of(fft.Input().begin(), fft.Input().end(), [](float v) { return v == 0.0f; }));
        std::vector<float> samples(static_cast<size_t>(size));
        // A fixed seed gives the same samples on every run; the unsigned state wraps at 2^32.
        uint32_t state = 7;
        for (float& sample : samples) {
            state = state * 1664525u + 1013904223u;
            sample = static_cast<float>(state) / 2147483648.0f - 1.0f;
        }
        std::copy(samples.begin(), samples.end(), fft.Input().begin());
        fft.Run();
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), fft.Input().begin())) << size;
        const std::vector<std::complex<double>> expected = DirectDft(samples);
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_LT(std::abs(std::complex<double>(fft.Output()[k]) - expected[k]), 1e-4) << "bin " << k;
    }
}

}  // namespace
