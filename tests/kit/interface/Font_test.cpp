// Text: the font found through fontconfig, its metrics, and strings drawn
// into window content, the same on every run and from several threads.
#include "kit/interface/Font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "kit/interface/View.h"
#include "kit/interface/Window.h"
#include "tests/kit/interface/ControlFixture.h"
#include "tests/support/TestScreen.h"

namespace {

// Each colour channel is lower in the ink than in the paper. The range checks in the drawing test
// rely on that: any blend of the two lies between them.
constexpr rgb_color kInk = {200, 40, 10, 255};
constexpr rgb_color kPaper = {240, 240, 240, 255};

// Needs DejaVu Sans and its bold face installed where fontconfig finds them. Sizes elsewhere in
// these tests follow from this font, so a different one shows up here first.
TEST(Font, ThePlainFontIsDejaVuSansAtTwelvePixels) {
    EXPECT_NE(std::string(kit::FontFile(B_REGULAR_FACE)).find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(std::string(kit::FontFile(B_BOLD_FACE)).find("DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_EQ(be_plain_font->Size(), 12.0f);
    EXPECT_EQ(BFont().Face(), B_REGULAR_FACE);
    EXPECT_EQ(be_bold_font->Face(), B_BOLD_FACE);
    font_height height;
    // The expected ascent is about 11.14 and the descent about 2.83. Both are fractions and both
    // are positive, so code that lays out lines has to add them and do its own rounding.
    be_plain_font->GetHeight(&height);
    // The face's own ascender and descender (1901 and 483 of 2048 units).
    EXPECT_NEAR(height.ascent, 1901.0 / 2048.0 * 12.0, 1e-3);
    EXPECT_NEAR(height.descent, 483.0 / 2048.0 * 12.0, 1e-3);
    EXPECT_GE(height.leading, 0.0f);
}

// Widths must be whole numbers and must add up when a string is split, so that text can be
// measured in pieces. The split keeps the space with "Hot ", which therefore has to count at the
// end of a string.
TEST(Font, WidthsAddUpAndScaleWithTheSize) {
    BFont font;
    const float whole = font.StringWidth("Hot Embers");
    EXPECT_EQ(whole, std::floor(whole)) << "hinted advances are whole pixels";
    EXPECT_EQ(whole, font.StringWidth("Hot ") + font.StringWidth("Embers"));
    EXPECT_GT(font.StringWidth("Fire "), font.StringWidth("Fire")) << "a trailing space has width";
    // A copy is resized so that the original stays at 12 and its width remains valid for the
    // comparisons that follow.
    BFont large = font;
    large.SetSize(24);
    // Each of the ten advances is rounded on its own.
    EXPECT_NEAR(large.StringWidth("Hot Embers"), 2 * whole, 10);
    EXPECT_GT(be_bold_font->StringWidth("Hot Embers"), whole);
    // Empty and null text both measure as zero, so a caller may pass a missing label.
    EXPECT_EQ(font.StringWidth(""), 0.0f);
    EXPECT_EQ(font.StringWidth(nullptr), 0.0f);
}

// Out-of-range sizes are moved to the nearest limit instead of being refused: 0 becomes 1 and a
// million becomes 1024.
TEST(Font, SizesAreKeptInARange) {
    BFont font;
    font.SetSize(0);
    EXPECT_EQ(font.Size(), 1.0f);
    font.SetSize(1e6f);
    EXPECT_EQ(font.Size(), 1024.0f);
}

// Bad bytes must still take up room, so that measured and drawn text agree on where the next
// letter goes.
TEST(Font, MalformedTextMeasuresAsReplacementCharacters) {
    const float replacement = be_plain_font->StringWidth("\xEF\xBF\xBD");  // U+FFFD
    // If the replacement character had no width, the comparisons below could pass for bytes that
    // were simply dropped.
    ASSERT_GT(replacement, 0.0f);
    // The byte 0xFF cannot occur in UTF-8, so it stands alone and becomes one replacement.
    EXPECT_EQ(be_plain_font->StringWidth("\xFF"), replacement);
    // 0xC3 announces a second byte, but the string ends there. The letter before it keeps its own
    // width, and the incomplete sequence counts as one replacement.
    EXPECT_EQ(be_plain_font->StringWidth("a\xC3"), be_plain_font->StringWidth("a") + replacement)
        << "a sequence cut short";
    EXPECT_EQ(be_plain_font->StringWidth("\xC3\xA9"), be_plain_font->StringWidth("e"))
        << "a two-byte sequence decodes to its letter";
}

// A view that draws one string on paper.
class TextView : public BView {
public:
    // The text is copied into a string, so the caller's pointer need not outlive the constructor.
    // The view colour gives the paper on which Draw puts the ink.
    TextView(BRect frame, const char* text, BPoint where)
        : BView(frame, "text", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), text_(text), where_(where) {
        SetViewColor(kPaper);
    }
    void AttachedToWindow() override { Invalidate(); }
    // The update rectangle is ignored and the whole string is drawn each time. The position is the
    // start of the baseline in the view's own coordinates, not the top of the letters.
    void Draw(BRect) override {
        SetHighColor(kInk);
        DrawString(text_.c_str(), where_);
    }

private:
    std::string text_;
    BPoint where_;
};

// Holds one shown window for the length of a scope. The constructor returns after the window has
// become idle, so Pixels reads a finished drawing.
class TextWindow {
public:
    TextWindow(BRect viewFrame, const char* text, BPoint where) {
        window_ = new BWindow(BRect(0, 0, 199, 39), "text", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        view_ = new TextView(viewFrame, text, where);
        // The window takes ownership of the view and frees it, which is why the destructor deals
        // with the window alone.
        window_->AddChild(view_);
        window_->Show();
        kit::HeadlessScreen::WaitUntilIdle(window_);
    }
    ~TextWindow() {
        // Quit needs the lock and frees the window, so there is no delete after it.
        if (window_->Lock()) window_->Quit();
    }
    std::vector<uint32> Pixels() const {
        std::vector<uint32> pixels;
        kit::HeadlessScreen::ReadContent(window_, &pixels, nullptr, nullptr);
        return pixels;
    }
    int32 Width() const { return window_->ContentWidth(); }

private:
    BWindow* window_;
    TextView* view_;
};

// The cast keeps the low eight bits after the shift: 0xFFC8280A shifted by 16 is 0xFFC8, which
// becomes 0xC8, or 200.
uint8 Channel(uint32 word, int shift) {
    return static_cast<uint8>(word >> shift);
}

TEST(DrawString, InkIsBlendedOverThePaperInsideTheViewOnly) {
    // The view starts at x 10 and is 40 wide; the text runs past its right.
    TextWindow text(BRect(10, 5, 49, 34), "Peak Falloff Rate", BPoint(2, 20));
    const std::vector<uint32> pixels = text.Pixels();
    const int32 width = text.Width();
    // Inked pixels are sorted into two groups, nearly full ink and partial ink. Finding both shows
    // that the letters have solid stems as well as soft edges.
    int32 dark = 0, blended = 0;
    for (int32 y = 0; y < 40; ++y)
        for (int32 x = 0; x < width; ++x) {
            const uint32 word = pixels[static_cast<size_t>(y * width + x)];
            // The edges of a frame belong to it, so x 49 and y 34 still count as inside.
            const bool inView = x >= 10 && x <= 49 && y >= 5 && y <= 34;
            if (!inView) {
                ASSERT_EQ(word, 0xFF000000u) << "outside the view at " << x << "," << y;
                continue;
            }
            if (word == kit_test::Word(kPaper)) continue;
            // Every channel lies between the paper's and the ink's.
            const rgb_color mixed = {Channel(word, 16), Channel(word, 8), Channel(word, 0), 255};
            EXPECT_LE(mixed.red, kPaper.red);
            EXPECT_GE(mixed.red, kInk.red);
            EXPECT_LE(mixed.green, kPaper.green);
            EXPECT_GE(mixed.green, kInk.green);
            EXPECT_EQ(Channel(word, 24), 0xFF) << "the content keeps its alpha";
            // Measures how much ink covers the pixel, using green, which falls by 200 from paper
            // to ink. A green of 90 is 150 below the paper, a coverage of 0.75, and just counts as
            // dark.
            const float coverage =
                static_cast<float>(kPaper.green - mixed.green) / (kPaper.green - kInk.green);
            if (coverage >= 0.75f)
                ++dark;
            else
                ++blended;
        }
    EXPECT_GT(dark, 20) << "stems are snapped to the pixels";
    EXPECT_GT(blended, 10) << "edges are antialiased";
}

// A reference is drawn alone first, then six threads each open a window with the same text. If
// drawing in one window disturbed another, a result would differ. The string includes an accented
// letter and a bad byte to take in decoding and replacement as well.
TEST(DrawString, TheSameTextGivesTheSamePixelsFromManyThreadsAtOnce) {
    const TextWindow reference(BRect(0, 0, 199, 39), "Shrubbery \xC3\xA9\xFF", BPoint(3, 15));
    const std::vector<uint32> expected = reference.Pixels();
    // Sized before the threads start and not resized afterwards. Each thread writes to its own
    // element, so no lock is needed, and the index is captured by value because the loop goes on
    // changing it.
    std::vector<std::vector<uint32>> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            const TextWindow copy(BRect(0, 0, 199, 39), "Shrubbery \xC3\xA9\xFF", BPoint(3, 15));
            results[i] = copy.Pixels();
        });
    // Joining makes the threads' results complete and visible here; comparing earlier would race
    // with their writes.
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<uint32>& pixels : results) EXPECT_EQ(pixels, expected);
}

}  // namespace
