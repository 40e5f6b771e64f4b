// A one-line progress bar on standard error for long renders: frames done,
// speed as a multiple of real time, and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

// The bar's text for `done` of `total` frames after `elapsedSeconds`, at
// `framesPerSecond` of video, with a bar `barWidth` characters wide, e.g.
// "[#####.....]   450/900 frames   12.3x   0:04 left". Any thread.
std::string FormatProgress(int64_t done, int64_t total, double elapsedSeconds, double framesPerSecond,
                           int barWidth);

class ProgressBar {
public:
    // A bar for `totalFrames` frames of `framesPerSecond`. It draws only when
    // `enabled`; the caller passes whether standard error is a terminal and
    // the user did not ask for quiet (ShouldShowProgress).
    ProgressBar(int64_t totalFrames, double framesPerSecond, bool enabled);

    // Redraws the line if a tenth of a second has passed since the last time.
    // The thread that renders.
    void Update(int64_t framesDone);
    // Draws the final state and ends the line. The thread that renders.
    void Finish();

private:
    void Draw(int64_t framesDone);

    int64_t total_;
    double framesPerSecond_;
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    int64_t done_ = 0;
};

// True when standard error is a terminal and `quiet` is false. Any thread.
bool ShouldShowProgress(bool quiet);

}  // namespace host
