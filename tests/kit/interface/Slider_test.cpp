// The slider on the test screen: its range, the thumb dragged with injected
// pointer input, the arrow keys, when it sends, and its bar and fill colours.
#include "kit/interface/Slider.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/kit/interface/ControlFixture.h"

namespace {

using kit_test::Word;

constexpr uint32 kSlid = FourCC("sld1");

class SliderTest : public kit_test::ControlTest {
protected:
    // The base set-up must run first, since Add and the window used here come from it. The slider
    // runs from 0 to 10 and starts at 0, which the dragging and key tests count on.
    void SetUp() override {
        ControlTest::SetUp();
        slider = Add(new BSlider(BRect(10, 10, 209, 50), "slider", "  Peak Offset", new BMessage(kSlid), 0,
                                 10, B_HORIZONTAL, B_TRIANGLE_THUMB));
        window->Show();
        Idle();
    }
    // Copies the value out under the window's lock, since the window's thread may be changing it.
    int32 Value() {
        int32 value = 0;
        Locked([&] { value = slider->Value(); });
        return value;
    }
    // A point in the slider's own coordinates where the thumb stands for a value, 2 pixels below
    // the top of the bar. Asking the slider for it keeps the tests free of fixed pixel positions.
    BPoint OnBar(int32 value) {
        BPoint point;
        Locked([&] { point = BPoint(slider->ThumbPosition(value), slider->BarFrame().top + 2); });
        return point;
    }

    BSlider* slider = nullptr;
};

TEST_F(SliderTest, ValuesAreClampedIntoTheRange) {
    struct Case {
        int32 set;
        int32 shown;
    };
    // The two extreme integers show that clamping compares the value itself; subtracting a limit
    // first could overflow.
    const Case cases[] = {{-5, 0}, {11, 10}, {7, 7}, {INT32_MIN, 0}, {INT32_MAX, 10}};
    for (const Case& c : cases) {
        Locked([&] { slider->SetValue(c.set); });
        EXPECT_EQ(Value(), c.shown) << c.set;
    }
    Idle();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(SliderTest, DraggingTheThumbSendsOnceWhenLetGo) {
    kit::HeadlessScreen& screen = test::Screen();
    // Presses on the thumb where it stands, at 0, and holds the button through the moves that
    // follow.
    screen.MouseDown(ScreenPoint(slider, OnBar(0)), B_PRIMARY_MOUSE_BUTTON);
    screen.MouseMoved(ScreenPoint(slider, OnBar(5)));
    Idle();
    EXPECT_EQ(Value(), 5);
    EXPECT_TRUE(TakeMessages().empty()) << "nothing while dragging";
    // Far past the right end, and below the slider: the thumb stops at 10.
    const BPoint beyond = OnBar(10) + BPoint(80, 60);
    // The drag goes on outside the slider's frame. The position is limited to the range, and the
    // release out there still counts, unlike that of a check box.
    screen.MouseMoved(ScreenPoint(slider, beyond));
    screen.MouseUp(ScreenPoint(slider, beyond));
    Idle();
    // The list was emptied in the middle of the drag, so this one message belongs to the release
    // and carries the final value, not a step on the way.
    const std::vector<BMessage> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kSlid);
    EXPECT_EQ(sent[0].GetInt32("value", -1), 10);
    EXPECT_EQ(Value(), 10);
}

TEST_F(SliderTest, APressOnTheLabelDoesNotMoveTheThumb) {
    Locked([&] { slider->SetValue(3); });
    // The point is above the bar but about three quarters along it. Were it taken for a press on
    // the bar, the value would jump well away from 3.
    Click(slider, BPoint(150, 3));
    EXPECT_EQ(Value(), 3);
    EXPECT_TRUE(TakeMessages().empty());
}

// Six key presses lead to five messages, because the second left arrow finds the slider at 0. The
// step is 1 to begin with and 4 after the change.
TEST_F(SliderTest, ArrowKeysStepByTheKeyIncrementAndSendEachChange) {
    Type("\t");
    ASSERT_EQ(Focus(), slider);
    const char right[] = {B_RIGHT_ARROW, 0};
    const char left[] = {B_LEFT_ARROW, 0};
    const char up[] = {B_UP_ARROW, 0};
    Type(right);
    EXPECT_EQ(Value(), 1);
    Type(left);
    Type(left);  // at the minimum already: no change, no message
    EXPECT_EQ(Value(), 0);
    Locked([&] { slider->SetKeyIncrementValue(4); });
    Type(up);
    Type(up);
    Type(up);  // 8 + 4 stops at 10
    EXPECT_EQ(Value(), 10);
    // The values are compared in order, so a missing, doubled or late message fails even if the
    // slider ends at the right place. The last step is sent as 10, after clamping, not as 12.
    std::vector<int32> values;
    for (const BMessage& message : TakeMessages()) values.push_back(message.GetInt32("value", -1));
    EXPECT_EQ(values, (std::vector<int32>{1, 0, 4, 8, 10}));
}

TEST_F(SliderTest, TheBarLeftOfTheThumbTakesTheFillColour) {
    // The alpha of 0 is deliberate input for two checks: the bar must be drawn opaque all the
    // same, and FillColor must return the colour exactly as it was given.
    const rgb_color fill = {50, 150, 255, 0};
    const rgb_color bar = {255, 203, 0, 255};
    Locked([&] {
        slider->SetBarColor(bar);
        slider->UseFillColor(true, &fill);
        slider->SetValue(5);
    });
    Idle();
    const BPoint thumb = OnBar(5);
    // Values 1 and 9 lie well to either side of the thumb at 5, so its shape does not cover the
    // pixels read.
    EXPECT_EQ(PixelAt(slider, BPoint(OnBar(1).x, thumb.y)), Word({50, 150, 255, 255})) << "drawn opaque";
    EXPECT_EQ(PixelAt(slider, BPoint(OnBar(9).x, thumb.y)), Word(bar));
    rgb_color kept;
    Locked([&] { EXPECT_TRUE(slider->FillColor(&kept)); });
    EXPECT_EQ(kept, fill);
}

}  // namespace
