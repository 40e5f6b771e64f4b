// Where the tests find the built add-on.
#pragma once

namespace test {

inline constexpr const char* kAddOnPath = PYREWICK_BINARY_DIR "/vis_Pyrewick.so";

}  // namespace test
