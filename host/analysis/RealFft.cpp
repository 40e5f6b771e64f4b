#include "host/analysis/RealFft.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace host {

namespace {

// FFTW's planner keeps global state (its table of plans and twiddles):
// every plan is made and destroyed under this lock.
std::mutex gPlannerLock;

bool HasOnlyFactors235(int n) {
    for (int factor : {2, 3, 5})
        while (n % factor == 0) n /= factor;
    return n == 1;
}

template <typename T>
T* Checked(T* buffer) {
    if (buffer == nullptr) throw std::bad_alloc();
    return buffer;
}

}  // namespace

int FastFftSize(int minimum) {
    assert(minimum > 0 && "FastFftSize needs a positive size");
    int size = minimum + minimum % 2;
    while (!HasOnlyFactors235(size)) size += 2;
    return size;
}

void RealFft::DestroyPlan::operator()(fftwf_plan plan) const {
    const std::lock_guard<std::mutex> guard(gPlannerLock);
    fftwf_destroy_plan(plan);
}

RealFft::RealFft(int size)
    : size_(size),
      input_(Checked(fftwf_alloc_real(static_cast<size_t>(size)))),
      output_(Checked(fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1)))) {
    assert(size > 0 && size % 2 == 0 && "RealFft needs a positive even size");
    {
        const std::lock_guard<std::mutex> guard(gPlannerLock);
        plan_.reset(
            fftwf_plan_dft_r2c_1d(size, input_.get(), output_.get(), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT));
    }
    if (!plan_) throw std::runtime_error("FFTW made no plan for a real FFT of " + std::to_string(size));
    // Zeroed only now: FFTW's planner may use the arrays as scratch space.
    std::fill_n(input_.get(), size, 0.0f);
}

std::span<const std::complex<float>> RealFft::Output() const {
    // FFTW's complex is laid out as std::complex, which FFTW's manual allows
    // to be used in its place through a cast.
    return {reinterpret_cast<const std::complex<float>*>(output_.get()), static_cast<size_t>(size_ / 2 + 1)};
}

void RealFft::Run() {
    fftwf_execute(plan_.get());
}

}  // namespace host
