// BFont: a face and a size for drawing text. Text is rendered with FreeType
// from a real font found through fontconfig (DejaVu Sans, its bold for the
// bold face), antialiased; the same text gives the same pixels on every run
// and on every screen. When no font can be found the kit says so once on
// standard error, text measures 0 and draws nothing.
//
// Threads: a BFont is a plain value; every function here may be called from
// any thread, several at once.
#pragma once

#include <vector>

#include "kit/interface/Point.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

struct font_height {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

enum font_face : uint32 { B_REGULAR_FACE = 0, B_BOLD_FACE = 1 };

class BFont {
public:
    // The plain font: regular face, 12 pixels to the em.
    constexpr BFont() = default;
    // Kit extension: a font of the given face and size.
    constexpr BFont(uint32 face, float size) : size_(ClampSize(size)), face_(face) {}
    BFont(const BFont&) = default;
    BFont& operator=(const BFont&) = default;

    // Pixels to the em, kept within 1..1024.
    void SetSize(float size) { size_ = ClampSize(size); }
    float Size() const { return size_; }
    void SetFace(uint32 face) { face_ = face; }
    uint32 Face() const { return face_; }

    // Width in pixels of the text (UTF-8) when drawn in this font: the sum of
    // the glyphs' hinted advances, each a whole number of pixels. 0 for null,
    // empty text, or when no font is available.
    float StringWidth(const char* text) const;
    // Ascent above and descent below the baseline, and the gap to the next
    // line, unrounded. All 0 when no font is available.
    void GetHeight(font_height* height) const;

private:
    static constexpr float ClampSize(float size) {
        return size < 1.0f ? 1.0f : (size > 1024.0f ? 1024.0f : size);
    }

    float size_ = 12.0f;
    uint32 face_ = B_REGULAR_FACE;
};

// The interface's fonts. Valid for the whole process; any thread.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;

namespace kit {

// Kit internal: one glyph's antialiased coverage, 0..255 a pixel, rows top
// to bottom, placed with its left-top at (left, top) in the caller's pixel
// grid. The coverage lives in the kit's glyph cache for the whole process.
struct PlacedGlyph {
    int32 left;
    int32 top;
    int32 width;
    int32 height;
    const uint8* coverage;
};

// Kit internal: the glyphs of `text` (UTF-8; invalid bytes show as U+FFFD)
// laid out with the baseline's left end at `origin`. Each glyph starts at
// the pen position rounded to the nearest pixel; the pen moves by the
// hinted advances, so the text spans StringWidth. Empty when no font is
// available.
std::vector<PlacedGlyph> LayoutString(const BFont& font, const char* text, BPoint origin);

// Kit internal: the font file used for a face, or empty when none was
// found (for diagnostics and tests).
const char* FontFile(uint32 face);

}  // namespace kit

}  // namespace pyrewick_kit
