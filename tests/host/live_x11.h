// What the live tests need of a real X server: a private Xvfb, the X tools
// that drive it as a user would (xdotool) and look at it (import, xprop),
// and the `pyrewick` program running on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/ProgramRun.h"

namespace live {

inline constexpr int kRootWidth = 800;
inline constexpr int kRootHeight = 600;

// Calls `done` every `stepMs` until it is true or `timeoutMs` have passed;
// returns its last answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000, int stepMs = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}

class VirtualDisplay;
inline std::optional<std::string> Tool(const VirtualDisplay& display, const std::vector<std::string>& argv);

// An Xvfb of its own, with a black root, and openbox on it when asked.
// Servers that look for a free display number at the same moment can trip
// over each other, so it takes a number of its own choosing, away from the
// usual ones, and makes sure a client reaches it.
class VirtualDisplay {
public:
    // False when no server could be started (Xvfb not installed).
    bool Start(int width = kRootWidth, int height = kRootHeight) {
        width_ = width;
        height_ = height;
        const int first = 300 + static_cast<int>(getpid() % 600);
        for (int tries = 0; tries < 20; ++tries) {
            const int number = first + tries * 37;
            std::string lock = "/tmp/.X";
            lock += std::to_string(number);
            lock += "-lock";
            if (access(lock.c_str(), F_OK) == 0) continue;
            if (Launch(number) && Tool(*this, {"xdotool", "getmouselocation"})) return true;
            Stop();
        }
        return false;
    }

    // Starts openbox on the display and waits until it manages it; false
    // when it did not (openbox not installed).
    bool StartWindowManager() {
        manager_ = fork();
        if (manager_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            setenv("DISPLAY", display_.c_str(), 1);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        return manager_ > 0 && WaitUntil([this] {
                   auto told = Tool(*this, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
                   return told && told->find("window id") != std::string::npos;
               });
    }

    ~VirtualDisplay() {
        End(manager_);
        Stop();
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& Name() const { return display_; }
    std::vector<std::string> Environment() const { return {"DISPLAY=" + display_}; }

private:
    // Starts Xvfb on display `number` and waits until it says it is ready.
    bool Launch(int number) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        display_ = ":";
        display_ += std::to_string(number);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", display_.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        pollfd watch{ready[0], POLLIN, 0};
        char told[16] = {};
        const bool started =
            pid_ > 0 && poll(&watch, 1, 10000) == 1 && read(ready[0], told, sizeof told - 1) > 0;
        close(ready[0]);
        return started;
    }

    static void End(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void Stop() { End(pid_); }

    pid_t pid_ = -1;
    pid_t manager_ = -1;
    int width_ = kRootWidth;
    int height_ = kRootHeight;
    std::string display_;
};

// A started virtual display for a test suite to share, or null when none
// could be started.
inline VirtualDisplay* StartVirtualDisplay() {
    auto* display = new VirtualDisplay;
    if (display->Start()) return display;
    delete display;
    return nullptr;
}

// Runs an X tool on `display` and returns what it printed, or nullopt when
// it failed.
inline std::optional<std::string> Tool(const VirtualDisplay& display, const std::vector<std::string>& argv) {
    const test::ProgramResult result = test::RunProgram(argv, display.Environment());
    if (result.status != 0) return std::nullopt;
    return result.out;
}

// A point on the screen, in pixels.
struct Point {
    int x;
    int y;
    bool operator==(const Point&) const = default;
};

inline void PrintTo(const Point& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << " at (" << g.x << ", " << g.y << ")";
}

// The shown top-level window whose whole title is `title`.
inline std::optional<std::string> FindWindow(const VirtualDisplay& display, const std::string& title) {
    auto found = Tool(display, {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!found || found->empty()) return std::nullopt;
    return found->substr(0, found->find('\n'));
}

// A window titled `title` anywhere in the window tree, shown or not, as
// xwininfo lists it.
inline std::optional<std::string> FindInTree(const VirtualDisplay& display, const std::string& title) {
    auto tree = Tool(display, {"xwininfo", "-root", "-tree"});
    const std::string quoted = "\"" + title + "\"";
    const size_t at = tree ? tree->find(quoted) : std::string::npos;
    if (at == std::string::npos) return std::nullopt;
    const size_t start = tree->rfind("0x", at);
    return std::to_string(std::stoul(tree->substr(start, at - start), nullptr, 16));
}

// Where the window's content lies on the root, as xwininfo tells it (under
// a window manager xdotool adds the decoration's offset once too often).
inline std::optional<Geometry> WindowGeometry(const VirtualDisplay& display, const std::string& window) {
    auto text = Tool(display, {"xwininfo", "-id", window});
    if (!text) return std::nullopt;
    Geometry geometry;
    const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &geometry.x},
                                                   {"Absolute upper-left Y:", &geometry.y},
                                                   {"Width:", &geometry.width},
                                                   {"Height:", &geometry.height}};
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [name, value] : fields) {
            const size_t at = line.find(name);
            if (at != std::string::npos) *value = std::atoi(line.c_str() + at + std::strlen(name));
        }
    }
    return geometry;
}

// Waits until the window titled `title` is shown with exactly `wanted`.
inline bool WaitForGeometry(const VirtualDisplay& display, const std::string& title, const Geometry& wanted,
                            Geometry* seen) {
    return WaitUntil([&] {
        auto window = FindWindow(display, title);
        auto geometry = window ? WindowGeometry(display, *window) : std::nullopt;
        if (geometry) *seen = *geometry;
        return geometry && *geometry == wanted;
    });
}

// The whole screen as it is shown, 8-bit RGB.
struct Screenshot {
    std::vector<uint8_t> rgb;
    int width = kRootWidth;
    int height = kRootHeight;

    bool Valid() const { return rgb.size() == static_cast<size_t>(width) * height * 3; }
    // 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    // Pixels of the rectangle that are not black.
    int LitPixels(const Geometry& area) const {
        int lit = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x) lit += At(x, y) != 0;
        return lit;
    }
};

inline Screenshot Grab(const VirtualDisplay& display) {
    Screenshot shot;
    shot.width = display.Width();
    shot.height = display.Height();
    if (auto raw = Tool(display, {"import", "-window", "root", "-depth", "8", "rgb:-"}))
        shot.rgb.assign(raw->begin(), raw->end());
    return shot;
}

// `pyrewick` started with some arguments, ended when the object goes; its
// standard input is /dev/null, or with `terminal` a new pseudo-terminal that
// is its controlling terminal (see Terminal()).
class Program {
public:
    Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool terminal = false)
        : out_(std::tmpfile()), err_(std::tmpfile()) {
        pid_ =
            terminal ? StartOnTerminal(argv, environment) : test::StartProgram(argv, out_, err_, environment);
    }

    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::fclose(out_);
        std::fclose(err_);
        if (terminal_ >= 0) close(terminal_);
    }

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { kill(pid_, signal); }

    // Waits up to `timeoutMs` for the program to end; its exit status (128
    // plus the signal for one killed), or -1 when it still runs.
    int WaitForExit(int timeoutMs = 5000) {
        WaitUntil(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            timeoutMs);
        return exited_ ? status_ : -1;
    }

    std::string Errors() const { return test::ReadWhole(err_); }

    // The terminal's side the user types on, or -1.
    int Terminal() const { return terminal_; }

private:
    pid_t StartOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
        terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) return -1;
        const std::string device = ptsname(terminal_);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        setsid();
        const int slave = open(device.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(fileno(err_), STDERR_FILENO);
        for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
        std::vector<char*> pointers;
        for (const std::string& argument : argv) pointers.push_back(strdup(argument.c_str()));
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }

    int terminal_ = -1;
    FILE* out_;
    FILE* err_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace live
