// Programs the host runs for a job (ffmpeg) that never outlive it: the
// kernel kills the child when the thread that started it ends, however it
// ends, SIGKILL included; the job itself kills it on an interrupt.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

namespace host {

// One descriptor of ours that the child gets under another number.
struct DescriptorMove {
    int from;
    int to;
};

// In a process just forked from `parent`: has the kernel kill it with
// SIGKILL when the thread that forked it ends. False when `parent` is gone
// already. Async-signal-safe, for the time between fork and exec.
bool TieToParent(pid_t parent);

// Starts `argv[0]` (looked up on PATH unless it holds a slash) with
// `argv`, after the moves in their order and with standard input and output
// on /dev/null; every signal at its default and unblocked, in a process
// group of its own (so a Ctrl+C in the terminal reaches only us, and we
// decide what happens to it), killed by SIGKILL when the calling thread
// ends. Returns 0 with *pid set, or the errno value of the failure (ENOENT:
// no such program). The calling thread must live as long as the child is
// meant to.
int StartTiedChild(const std::vector<std::string>& argv, std::span<const DescriptorMove> moves, pid_t* pid);

}  // namespace host
