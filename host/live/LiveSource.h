// What the live host shows: the spectrum of the sound being heard now,
// from a clip playing (`pyrewick play`) or from a capture device
// (`pyrewick listen`), and the controls the terminal offers over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/analysis/SpectrumAnalyzer.h"
#include "host/live/AudioDevices.h"
#include "host/live/PlayBuffer.h"

namespace host {

class LiveSource {
public:
    virtual ~LiveSource() = default;

    // Analyses the sound heard now into *levels. Call it once a pulse (the
    // analyser's gain moves by the pulse). False, with *levels untouched,
    // while there is nothing to show (paused). The display window's
    // thread.
    virtual bool Levels(BandLevels* levels) = 0;
    // True once the sound is over. Any thread.
    virtual bool Ended() = 0;
    // The terminal's keys. Any thread.
    virtual void TogglePause() = 0;
    virtual void SeekBy(int64_t micros) = 0;
    // The terminal's status line: where the sound is, or what is heard and
    // for how long. Any thread.
    virtual std::string Status() = 0;
};

// The spectrum of `buffer` at the frame `playback` is sounding; ends with
// the sound. Seeking does nothing where the buffer cannot seek (a pipe), and
// the status line leaves out a length that is not known. Both must outlive
// the source.
std::unique_ptr<LiveSource> MakePlaySource(PlayBuffer& buffer, Playback& playback);

// The spectrum of the newest audio of `capture`, which must outlive the
// source. Never ends; pausing holds the picture back, seeking does nothing.
std::unique_ptr<LiveSource> MakeListenSource(Capture& capture);

}  // namespace host
