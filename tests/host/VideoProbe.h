// What ffprobe says about a video file: its streams' codecs, size, frame
// rate, frame count and durations.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "tests/host/ProgramRun.h"

namespace test {

// Runs ffprobe on a file and turns its key=value output into one record. ProbeVideo sorts the
// lines into sections, then fills the record from the container's section and the streams'
// sections, with ToNumber reading the numeric fields. Check ok before the rest: it says that
// ffprobe exited with 0, not that a video or audio stream was found.
struct VideoProbe {
    bool ok = false;
    std::string error;
    std::string formatName;
    double duration = 0;  // of the container, seconds
    std::string videoCodec;
    std::string profile;  // "High"
    std::string pixelFormat;
    std::string colourMatrix;  // "smpte170m"; "unknown" when untagged
    std::string colourRange;   // "tv"
    int width = 0;
    int height = 0;
    std::string frameRate;   // as a rational, "1000000/16777"
    long frames = 0;         // counted by decoding
    std::string audioCodec;  // empty without sound
    double audioDuration = 0;
};

// A field ffprobe did not print arrives here as an empty string and counts as 0, like "N/A". Other
// text that does not start with a number makes std::stod throw.
inline double ToNumber(const std::string& text) {
    return text.empty() || text == "N/A" ? 0 : std::stod(text);
}

inline VideoProbe ProbeVideo(const std::string& path) {
    const ProgramResult run = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                          "format=format_name,duration:stream=codec_type,codec_name,profile,"
                                          "pix_fmt,color_space,color_range,width,height,"
                                          "r_frame_rate,"
                                          "nb_read_frames,duration",
                                          "-of", "flat", path});
    VideoProbe probe;
    if (run.status != 0) {
        probe.error = run.err;
        return probe;
    }
    // Lines like streams.stream.0.codec_name="h264" and format.duration="2.0".
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        // Searching backwards from the first equals sign keeps dots inside the value out of it:
        // format.duration="2.0" splits into format, duration and 2.0.
        const size_t dot = line.rfind('.', equals);
        if (equals == std::string::npos || dot == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        // Only strings come in quotes; numbers such as a width are kept as they are.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        sections[line.substr(0, dot)][line.substr(dot + 1, equals - dot - 1)] = value;
    }
    probe.formatName = sections["format"]["format_name"];
    probe.duration = ToNumber(sections["format"]["duration"]);
    // The format section passes through here too, but has no codec_type and matches neither
    // branch. Looking up an absent field inserts an empty one, so the map cannot be const. With
    // several streams of one kind, the last in key order wins.
    for (auto& [name, fields] : sections) {
        if (fields["codec_type"] == "video") {
            probe.videoCodec = fields["codec_name"];
            probe.profile = fields["profile"];
            probe.pixelFormat = fields["pix_fmt"];
            probe.colourMatrix = fields["color_space"];
            probe.colourRange = fields["color_range"];
            probe.width = static_cast<int>(ToNumber(fields["width"]));
            probe.height = static_cast<int>(ToNumber(fields["height"]));
            probe.frameRate = fields["r_frame_rate"];
            probe.frames = static_cast<long>(ToNumber(fields["nb_read_frames"]));
        } else if (fields["codec_type"] == "audio") {
            probe.audioCodec = fields["codec_name"];
            probe.audioDuration = ToNumber(fields["duration"]);
        }
    }
    probe.ok = true;
    return probe;
}

}  // namespace test
