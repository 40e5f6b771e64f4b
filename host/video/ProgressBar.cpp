/*
 * Turns a frame count and a steady clock into a status line rewritten in place on standard error.
 * Update records the count every time but redraws only once the interval has passed, while Finish
 * draws the last recorded count regardless and then switches the bar off. FormatProgress works
 * from its arguments alone.
 */
#include "host/video/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace host {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string MinutesAndSeconds(double seconds) {
    // Rounds up, so 3.2 seconds shows as 0:04, and negative input becomes 0:00. Minutes do not
    // roll over into hours: 3725 seconds gives 62:05.
    const int64_t whole = static_cast<int64_t>(std::ceil(std::max(0.0, seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d", whole / 60, static_cast<int>(whole % 60));
    return text;
}

}  // namespace

std::string FormatProgress(int64_t done, int64_t total, double elapsedSeconds, double framesPerSecond,
                           int barWidth) {
    // A total of zero counts as complete. The clamp keeps `filled` between 0 and barWidth, so the
    // subtraction for the dots cannot go negative.
    const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 1.0;
    const int filled = static_cast<int>(fraction * barWidth);
    std::string line(1, '[');
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(barWidth - filled), '.');
    line += ']';
    char counts[64];
    std::snprintf(counts, sizeof counts, " %6" PRId64 "/%" PRId64 " frames", done, total);
    line += counts;
    // Both values are divisors below, so speed and time left wait for the first frame.
    if (done > 0 && elapsedSeconds > 0.0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "  %6.1fx",
                      static_cast<double>(done) / framesPerSecond / elapsedSeconds);
        line += speed;
        // Assumes the average pace so far: 450 of 900 frames in 3 seconds leaves 3 more.
        const double left = elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
        line += "  " + MinutesAndSeconds(left) + " left";
    }
    return line;
}

ProgressBar::ProgressBar(int64_t totalFrames, double framesPerSecond, bool enabled)
    : total_(totalFrames),
      framesPerSecond_(framesPerSecond),
      enabled_(enabled),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - kRedrawInterval) {}

void ProgressBar::Update(int64_t framesDone) {
    // Stored before the early returns, so that Finish shows the true last count.
    done_ = framesDone;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    Draw(framesDone);
}

void ProgressBar::Finish() {
    if (!enabled_) return;
    Draw(done_);
    std::fputc('\n', stderr);
    // Makes a second Finish or a late Update draw nothing.
    enabled_ = false;
}

void ProgressBar::Draw(int64_t framesDone) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    const std::string line = FormatProgress(framesDone, total_, elapsed.count(), framesPerSecond_, kBarWidth);
    // Return to the start of the line and clear what a longer line left.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

bool ShouldShowProgress(bool quiet) {
    return !quiet && isatty(STDERR_FILENO) == 1;
}

}  // namespace host
