/*
 * Runs the scaling program as a child process and collects one raw picture from its standard
 * output through a pipe. The arguments ask for a single frame of the wanted size at four bytes a
 * pixel, so the parent knows beforehand how many bytes must arrive. The picture counts only when
 * that many came and the child exited with status 0.
 */
#include "host/video/BackgroundImage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace host {

namespace {

// The filter first scales until both sides cover the frame, then crops the middle: a 1000 x 1000
// image for 1280 x 720 becomes 1280 x 1280 and loses 280 rows at the top and 280 at the bottom.
std::vector<std::string> ScaleArguments(const std::string& path, FrameSize size) {
    const std::string width = std::to_string(size.width);
    const std::string height = std::to_string(size.height);
    return {"-hide_banner",
            "-nostdin",
            "-loglevel",
            "quiet",
            "-i",
            path,
            "-frames:v",
            "1",
            "-vf",
            "scale=" + width + ":" + height + ":force_original_aspect_ratio=increase,crop=" + width + ":" +
                height,
            "-f",
            "rawvideo",
            "-pix_fmt",
            "bgr0",
            "pipe:1"};
}

// Reads everything the descriptor gives into `pixels`, up to its size; the
// number of bytes read.
size_t ReadAll(int fd, std::vector<uint32_t>* pixels) {
    auto* bytes = reinterpret_cast<char*>(pixels->data());
    const size_t wanted = pixels->size() * sizeof(uint32_t);
    size_t got = 0;
    // A pipe hands data over in pieces, so one read may return less than was asked for.
    while (got < wanted) {
        const ssize_t n = read(fd, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

}  // namespace

bool ReadBackgroundImage(const std::string& path, FrameSize size, std::vector<uint32_t>* pixels,
                         std::string* error, const std::string& program) {
    if (access(path.c_str(), R_OK) != 0) {
        *error = path + ": cannot open the background image: " + std::strerror(errno);
        return false;
    }
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that the dup2
    // action makes as its standard output.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = path + ": cannot read the background image: " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> arguments{program};
    for (std::string& argument : ScaleArguments(path, size)) arguments.push_back(std::move(argument));
    // The pointers refer into the strings of `arguments`, so that vector must not grow any more
    // once they are taken.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, a child that stopped early would never produce an
    // end of file, and the read would wait forever.
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        *error = spawned == ENOENT ? "cannot find the " + program +
                                         " program, which reads background images; install ffmpeg"
                                   : "cannot run " + program + ": " + std::strerror(spawned);
        return false;
    }
    pixels->assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
    const size_t got = ReadAll(ends[0], pixels);
    // Closed before the wait, so that a child with more to write fails instead of blocking on a
    // full pipe while we wait for it.
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != pixels->size() * sizeof(uint32_t) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = path + ": not an image that " + program + " can read";
        return false;
    }
    // The fourth byte of bgr0 is padding, so the opaque alpha is set here.
    for (uint32_t& pixel : *pixels) pixel |= 0xFF000000u;
    return true;
}

}  // namespace host
