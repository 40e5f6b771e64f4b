// The colour control on the test screen: its packed value, its ramps of
// 32 x 8 cells of side 5 clicked and dragged with injected pointer input,
// its number fields edited, and one message per change.
#include "kit/interface/ColorControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/kit/interface/ControlFixture.h"

namespace {

using kit_test::Word;

constexpr uint32 kPicked = FourCC("colr");

class ColorControlTest : public kit_test::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        control =
            Add(new BColorControl(BPoint(5, 5), B_CELLS_32x8, 5.0f, "NeedleColor", new BMessage(kPicked)));
        window->Show();
        Idle();
    }
    rgb_color Color() {
        rgb_color color;
        Locked([&] { color = control->ValueAsColor(); });
        return color;
    }
    // A point in the middle row of a ramp at column x.
    BPoint OnRamp(int32 ramp, float x) {
        BRect frame;
        Locked([&] { frame = control->RampFrame(ramp); });
        return BPoint(x, std::floor((frame.top + frame.bottom) / 2));
    }
    // The colours the messages sent carried, in order.
    std::vector<rgb_color> SentColors() {
        std::vector<rgb_color> colors;
        for (const BMessage& message : TakeMessages()) {
            EXPECT_EQ(message.what, kPicked);
            const auto value = static_cast<uint32>(message.GetInt32("value", 0));
            colors.push_back({static_cast<uint8>(value >> 24), static_cast<uint8>(value >> 16),
                              static_cast<uint8>(value >> 8), 255});
        }
        return colors;
    }
    BView* Field(const char* name) {
        BView* field = nullptr;
        Locked([&] { field = control->FindView(name); });
        return field;
    }

    BColorControl* control = nullptr;
};

TEST_F(ColorControlTest, TheRampAreaIsTheLayoutsCellsWithFourRamps) {
    Locked([&] {
        EXPECT_EQ(control->RampArea(), BRect(0, 0, 159, 39));
        for (int32 ramp = 0; ramp < 4; ++ramp)
            EXPECT_EQ(control->RampFrame(ramp), BRect(0, 10.0f * ramp, 159, 10.0f * ramp + 9)) << ramp;
        float width = 0, height = 0;
        control->GetPreferredSize(&width, &height);
        EXPECT_EQ(control->Bounds(), BRect(0, 0, width, height)) << "made at its preferred size";
        EXPECT_GE(height, 39.0f);
        EXPECT_GT(width, control->SwatchFrame().left);
    });
    // Column 80 of 0..159 is level 128; the gray ramp has no marker.
    EXPECT_EQ(PixelAt(control, OnRamp(0, 80)), Word({128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(control, OnRamp(2, 159)), Word({0, 255, 0, 255}));
}

TEST_F(ColorControlTest, SetValuePacksTheComponentsAndSendsNothing) {
    Locked([&] { control->SetValue(static_cast<int32>(0xFF805012u)); });
    Idle();
    Locked(
        [&] { EXPECT_EQ(static_cast<uint32>(control->Value()), 0xFF805000u) << "the low byte is dropped"; });
    EXPECT_EQ(Color(), (rgb_color{255, 128, 80, 255}));
    EXPECT_TRUE(TakeMessages().empty());
    BRect swatch;
    Locked([&] { swatch = control->SwatchFrame(); });
    EXPECT_EQ(PixelAt(control, BPoint(swatch.left + 3, 10)), Word({255, 128, 80, 255}));
    // The red ramp's marker sits at the far right for 255.
    EXPECT_EQ(PixelAt(control, OnRamp(1, 159)), Word({255, 255, 255, 255}));
}

TEST_F(ColorControlTest, ClickingARampSetsItsComponent) {
    Locked([&] { control->SetValue(make_color(10, 20, 30)); });
    Click(control, OnRamp(1, 159));
    EXPECT_EQ(Color(), (rgb_color{255, 20, 30, 255}));
    Click(control, OnRamp(0, 0));
    EXPECT_EQ(Color(), (rgb_color{0, 0, 0, 255})) << "the gray ramp sets all three";
    Click(control, OnRamp(0, 0));
    const std::vector<rgb_color> sent = SentColors();
    EXPECT_EQ(sent, (std::vector<rgb_color>{{255, 20, 30, 255}, {0, 0, 0, 255}})) << "no change, no message";
}

TEST_F(ColorControlTest, DraggingAlongARampSendsEveryChange) {
    const std::vector<BPoint> via = {OnRamp(3, 40), OnRamp(3, 40), OnRamp(1, 80)};
    Drag(control, OnRamp(3, 0), via, OnRamp(3, 300));
    // Blue follows the pointer even over the red ramp and past the end.
    const uint8 at40 = static_cast<uint8>(std::lround(40.0f / 159.0f * 255.0f));
    const uint8 at80 = static_cast<uint8>(std::lround(80.0f / 159.0f * 255.0f));
    const std::vector<rgb_color> sent = SentColors();
    EXPECT_EQ(sent, (std::vector<rgb_color>{{0, 0, at40, 255}, {0, 0, at80, 255}, {0, 0, 255, 255}}));
}

TEST_F(ColorControlTest, ANumberFieldTakesItsLevelOnEnterOrWhenTheFocusLeavesClampedTo255) {
    Locked([&] { control->SetValue(make_color(255, 0, 0)); });
    const char enter[] = {B_ENTER, 0};
    const char backspace[] = {B_BACKSPACE, 0};
    const char up[] = {B_UP_ARROW, 0};
    // The click leaves the caret after the "0"; Command+A selects it, so
    // the digits replace it instead of joining it.
    Click(Field("_green"), BPoint(30, 5));
    EXPECT_EQ(Focus(), Field("_green"));
    Type("a", B_COMMAND_KEY);
    for (const char* key : {"2", "0", "0", "9"}) Type(key);  // three digits at most
    EXPECT_TRUE(SentColors().empty()) << "nothing is taken while typing";
    Type(enter);
    EXPECT_EQ(SentColors(), (std::vector<rgb_color>{{255, 200, 0, 255}}));
    // Tab selects the next field's text; leaving it takes the level.
    Type("\t");
    EXPECT_EQ(Focus(), Field("_blue"));
    for (const char* key : {"3", "0", "0"}) Type(key);
    Type("\t");
    EXPECT_EQ(Color(), (rgb_color{255, 200, 255, 255})) << "300 is clamped";
    // An emptied field stays empty while edited and counts as 0.
    Click(Field("_red"), BPoint(30, 5));
    Type("a", B_COMMAND_KEY);
    Type(backspace);
    Type("7");
    Type(enter);
    EXPECT_EQ(Color(), (rgb_color{7, 200, 255, 255}));
    Type(up);
    EXPECT_EQ(Color(), (rgb_color{8, 200, 255, 255})) << "the arrows step at once";
}

TEST_F(ColorControlTest, ANumberFieldEditsWithTheMouseTheArrowsAndTheClipboard) {
    Locked([&] { control->SetValue(make_color(123, 0, 0)); });
    const char enter[] = {B_ENTER, 0};
    const char home[] = {B_HOME, 0};
    const char end[] = {B_END, 0};
    const char left[] = {B_LEFT_ARROW, 0};
    const char right[] = {B_RIGHT_ARROW, 0};
    const char del[] = {B_DELETE, 0};
    BView* red = Field("_red");
    float width = 0;
    Locked([&] { width = red->Bounds().right; });
    // A click far right puts the caret after "123"; Home, Shift+Right and
    // a digit replace the "1".
    Click(red, BPoint(width - 1, 5));
    Type(home);
    Type(right, B_SHIFT_KEY);
    Type("9");
    // End, Shift+Left twice and Delete leave "9".
    Type(end);
    Type(left, B_SHIFT_KEY);
    Type(left, B_SHIFT_KEY);
    Type(del);
    Type(enter);
    EXPECT_EQ(Color().red, 9);
    // A drag across the text selects it all; so does a double-click.
    Drag(red, BPoint(width - 1, 5), {BPoint(width / 2, 5)}, BPoint(1, 5));
    Type("4");
    Type(enter);
    EXPECT_EQ(Color().red, 4);
    test::Screen().MouseDown(ScreenPoint(red, BPoint(width - 1, 5)), B_PRIMARY_MOUSE_BUTTON, 0, 2);
    test::Screen().MouseUp(ScreenPoint(red, BPoint(width - 1, 5)));
    Idle();
    Type("c", B_COMMAND_KEY);
    // Pasted over the green field's selected text.
    Click(Field("_green"), BPoint(width - 1, 5));
    Type("a", B_COMMAND_KEY);
    Type("v", B_COMMAND_KEY);
    Type(enter);
    EXPECT_EQ(Color(), (rgb_color{4, 4, 0, 255}));
}

}  // namespace
