// Whether a file the encoder wrote holds a whole video: ffmpeg has been
// seen to exit with status 0 after the disk filled, leaving an empty or cut
// file, so its exit status alone does not say the video is done.
#pragma once

#include <string>

#include "host/video/VideoEncoder.h"

namespace host {

// True when the file at `path` is a complete file of what `settings` make,
// as far as its structure tells: a GIF ends with its trailer, and the PNG
// of a GIF's palette pass with its end chunk; an MP4's top-level boxes fill
// the file exactly and hold the index and the media; a Matroska or WebM
// segment has the size it recorded when it was closed. Any thread.
bool IsWholeVideo(const VideoSettings& settings, const std::string& path);

}  // namespace host
