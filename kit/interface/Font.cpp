// Text for the kit: FreeType glyphs of a font that fontconfig finds.
//
// One process-wide library holds the FreeType faces and a cache of rendered
// glyphs. FreeType faces are not thread-safe, so one mutex guards the faces
// and the cache; the rendered coverage is never evicted, so callers read it
// after the mutex is released. Glyphs go through FreeType's autohinter in
// its normal mode, which snaps stems to the pixel grid so small interface
// text stays crisp; text is laid out and measured with the hinted advances,
// whole pixels, so what is measured is what is drawn.
#include "kit/interface/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

inline namespace pyrewick_kit {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `*text`, advancing it; malformed input
// gives U+FFFD and skips one byte.
char32_t NextCodepoint(const char*& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    int32 length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++text;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        ++text;
        return kReplacement;
    }
    for (int32 i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            ++text;
            return kReplacement;
        }
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    text += length;
    return value;
}

// The file fontconfig offers for the family in the given face, or empty.
std::string MatchFontFile(uint32 face, int* index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, face == B_BOLD_FACE ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

struct Glyph {
    int32 left = 0;  // from the pen to the bitmap's left edge
    int32 top = 0;   // from the baseline up to the bitmap's top edge
    int32 width = 0;
    int32 height = 0;
    int64 advance = 0;  // hinted, 16.16 pixels
    std::vector<uint8> coverage;
};

class FontLibrary {
public:
    static FontLibrary& Get() {
        // Never destroyed: window threads may still draw while the process
        // exits.
        static FontLibrary* library = new FontLibrary;
        return *library;
    }

    const char* File(uint32 face) const { return faces_[Slot(face)].file.c_str(); }

    bool Available() const { return faces_[0].face != nullptr; }

    // The glyph of `codepoint`, rendered at `size`. The reference stays valid
    // for the process. Call with the mutex held.
    const Glyph& GlyphOf(uint32 face, float size, char32_t codepoint) {
        const uint64 key = (static_cast<uint64>(Slot(face)) << 63) |
                           (static_cast<uint64>(Fixed26(size)) << 32) | static_cast<uint64>(codepoint);
        auto found = glyphs_.find(key);
        if (found != glyphs_.end()) return found->second;
        return glyphs_.emplace(key, Render(face, size, codepoint)).first->second;
    }

    font_height Height(uint32 face, float size) {
        FT_Face ftFace = Face(face, size);
        font_height height;
        if (!ftFace) return height;
        const float scale = size / static_cast<float>(ftFace->units_per_EM);
        height.ascent = static_cast<float>(ftFace->ascender) * scale;
        height.descent = -static_cast<float>(ftFace->descender) * scale;
        const float gap = static_cast<float>(ftFace->height) * scale - height.ascent - height.descent;
        height.leading = gap > 0 ? gap : 0;
        return height;
    }

    std::mutex mutex;

private:
    struct FaceSlot {
        FT_Face face = nullptr;
        std::string file;
        int32 size26 = -1;  // the size last set on the face
    };

    FontLibrary() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            std::fprintf(stderr, "kit: FreeType could not start; text will not be drawn\n");
            return;
        }
        if (FcInit()) {
            for (uint32 face = 0; face < 2; ++face) Open(face);
        }
        if (!faces_[0].face) {
            std::fprintf(stderr,
                         "kit: no font found through fontconfig (wanted %s); text will not be drawn\n",
                         kFamily);
            return;
        }
        // Without a bold font the bold face is drawn with the regular one.
        if (!faces_[1].face) faces_[1] = faces_[0];
    }

    void Open(uint32 face) {
        int index = 0;
        const std::string path = MatchFontFile(face, &index);
        if (path.empty()) return;
        FT_Face ftFace = nullptr;
        if (FT_New_Face(library_, path.c_str(), index, &ftFace) != 0) return;
        if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0) {
            FT_Done_Face(ftFace);
            return;
        }
        faces_[face].face = ftFace;
        faces_[face].file = path;
    }

    static uint32 Slot(uint32 face) { return face == B_BOLD_FACE ? 1 : 0; }
    static int32 Fixed26(float size) { return static_cast<int32>(std::lround(size * 64.0f)); }

    FT_Face Face(uint32 face, float size) {
        FaceSlot& slot = faces_[Slot(face)];
        if (!slot.face) return nullptr;
        const int32 size26 = Fixed26(size);
        if (slot.size26 != size26) {
            if (FT_Set_Char_Size(slot.face, 0, size26, 72, 72) != 0) return nullptr;
            slot.size26 = size26;
            // The bold slot may share the regular face.
            for (FaceSlot& other : faces_)
                if (other.face == slot.face) other.size26 = size26;
        }
        return slot.face;
    }

    Glyph Render(uint32 face, float size, char32_t codepoint) {
        Glyph glyph;
        FT_Face ftFace = Face(face, size);
        if (!ftFace) return glyph;
        if (FT_Load_Char(ftFace, codepoint,
                         FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL) != 0)
            return glyph;
        const FT_GlyphSlot slot = ftFace->glyph;
        glyph.advance = static_cast<int64>(slot->advance.x) * 1024;  // 26.6 to 16.16
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int32>(bitmap.width);
        glyph.height = static_cast<int32>(bitmap.rows);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
        const int32 pitch = bitmap.pitch;
        for (int32 row = 0; row < glyph.height; ++row) {
            const unsigned char* source =
                pitch >= 0 ? bitmap.buffer + row * pitch : bitmap.buffer + (row - glyph.height + 1) * pitch;
            std::memcpy(glyph.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width),
                        source, static_cast<size_t>(glyph.width));
        }
        return glyph;
    }

    FT_Library library_ = nullptr;
    FaceSlot faces_[2];
    std::unordered_map<uint64, Glyph> glyphs_;
};

constexpr BFont kPlainFont;
constexpr BFont kBoldFont(B_BOLD_FACE, 12.0f);

}  // namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;

float BFont::StringWidth(const char* text) const {
    if (!text || !*text) return 0;
    FontLibrary& library = FontLibrary::Get();
    if (!library.Available()) return 0;
    std::lock_guard<std::mutex> guard(library.mutex);
    int64 advance = 0;
    while (*text) advance += library.GlyphOf(face_, size_, NextCodepoint(text)).advance;
    return static_cast<float>(static_cast<double>(advance) / 65536.0);
}

void BFont::GetHeight(font_height* height) const {
    if (!height) return;
    FontLibrary& library = FontLibrary::Get();
    if (!library.Available()) {
        *height = font_height();
        return;
    }
    std::lock_guard<std::mutex> guard(library.mutex);
    *height = library.Height(face_, size_);
}

namespace kit {

std::vector<PlacedGlyph> LayoutString(const BFont& font, const char* text, BPoint origin) {
    std::vector<PlacedGlyph> placed;
    if (!text || !*text) return placed;
    FontLibrary& library = FontLibrary::Get();
    if (!library.Available()) return placed;
    std::lock_guard<std::mutex> guard(library.mutex);
    const int32 baseline = static_cast<int32>(std::floor(origin.y + 0.5f));
    int64 pen = 0;
    while (*text) {
        const Glyph& glyph = library.GlyphOf(font.Face(), font.Size(), NextCodepoint(text));
        if (!glyph.coverage.empty()) {
            const double x = static_cast<double>(origin.x) + static_cast<double>(pen) / 65536.0;
            const int32 penX = static_cast<int32>(std::floor(x + 0.5));
            placed.push_back(
                {penX + glyph.left, baseline - glyph.top, glyph.width, glyph.height, glyph.coverage.data()});
        }
        pen += glyph.advance;
    }
    return placed;
}

const char* FontFile(uint32 face) {
    return FontLibrary::Get().File(face);
}

}  // namespace kit

}  // namespace pyrewick_kit
