// The kit's classes by name alone, for headers outside the kit that only
// point to them: a declaration of its own there would name a class of the
// global namespace, not the kit's.
#pragma once

inline namespace pyrewick_kit {

class BBitmap;
class BHandler;
class BLooper;
class BWindow;

namespace kit {
class HeadlessScreen;
class SdlScreen;
}  // namespace kit

}  // namespace pyrewick_kit
