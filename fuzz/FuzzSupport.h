// What the fuzzers share: a scratch directory for the files they feed in,
// the headless screen, and the check that turns a broken promise into a
// finding. Each fuzzer runs single-threaded; call these from its thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/headless/HeadlessScreen.h"

namespace fuzz {

// The path of `name` in a directory made for this process on first use and
// removed when it exits.
std::string ScratchPath(const std::string& name);

// Replaces the file at `path` with the bytes; a failure stops the run.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// The whole file at `path` (empty when it cannot be read).
std::vector<uint8_t> ReadFile(const std::string& path);

// Stops the run (abort, which libFuzzer reports with the input) when `ok`
// is false, after printing `what`.
void Require(bool ok, const char* what);

// The process's headless screen on the virtual clock, with quiet alerts.
kit::HeadlessScreen& Screen();

}  // namespace fuzz
