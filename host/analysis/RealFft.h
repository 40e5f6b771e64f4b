// A forward real-to-complex FFT of one size (FFTW, single precision) with
// its own SIMD-aligned input and output, made once and run many times.
//
// Plans come from FFTW_ESTIMATE, which picks them by rule rather than by
// timing, so one size sums in the same order on every run. FFTW's planner
// is not thread-safe: plans are made and destroyed under one process-wide
// lock. Running a plan touches only its own buffers, so objects on
// different threads run at once; each object belongs to one thread.
#pragma once

#include <fftw3.h>

#include <complex>
#include <memory>
#include <span>
#include <type_traits>

namespace host {

// The smallest even size >= `minimum` (positive) whose only prime factors
// are 2, 3 and 5, the sizes FFTW transforms fastest. Any thread.
int FastFftSize(int minimum);

class RealFft {
public:
    // A transform of `size` (positive, even) samples; the input starts zeroed.
    explicit RealFft(int size);

    int Size() const { return size_; }

    // Size() samples, kept as they are by Run().
    std::span<float> Input() { return {input_.get(), static_cast<size_t>(size_)}; }

    // Size() / 2 + 1 bins from 0 Hz to Nyquist, unnormalised:
    // X[k] = sum over n of x[n] e^(-2 pi i k n / Size()).
    std::span<const std::complex<float>> Output() const;

    // Transforms Input() into Output(). Allocates nothing.
    void Run();

private:
    struct FreeBuffer {
        void operator()(void* buffer) const { fftwf_free(buffer); }
    };
    struct DestroyPlan {
        void operator()(fftwf_plan plan) const;
    };

    int size_;
    std::unique_ptr<float[], FreeBuffer> input_;
    std::unique_ptr<fftwf_complex[], FreeBuffer> output_;
    std::unique_ptr<std::remove_pointer_t<fftwf_plan>, DestroyPlan> plan_;
};

}  // namespace host
