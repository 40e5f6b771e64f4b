// BandAnalyzers on several threads at once, as the live frame hook's and other
// threads' are: each thread keeps making and dropping analyzers (FFT plans)
// while the others measure, and every measurement must equal the one made
// on this thread alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "host/analysis/SpectrumAnalyzer.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 30;
constexpr int kRates[] = {22050, 44100, 48000, 96000};

std::vector<float> Tone(int rate) {
    std::vector<float> samples(static_cast<size_t>(rate / 4));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
    return samples;
}

TEST(BandAnalyzerConcurrency, AnalyzersOnManyThreadsMeasureAsOneAlone) {
    std::vector<std::vector<float>> tones;
    std::vector<host::BandPowers> expected;
    for (int rate : kRates) {
        tones.push_back(Tone(rate));
        expected.push_back(host::BandAnalyzer(rate).Measure(tones.back(), rate / 8));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t which = static_cast<size_t>(t + round) % std::size(kRates);
                const int rate = kRates[which];
                host::BandAnalyzer analyzer(rate);
                if (analyzer.Measure(tones[which], rate / 8) != expected[which]) ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
