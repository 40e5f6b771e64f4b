// Check boxes, radio buttons and buttons on the test screen, driven by
// injected clicks and keys: their values, the messages they send and where,
// their preferred sizes in the real font, and keyboard focus with Tab.
#include "kit/interface/Control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/interface/Box.h"
#include "kit/interface/Button.h"
#include "kit/interface/CheckBox.h"
#include "kit/interface/ControlLook.h"
#include "kit/interface/RadioButton.h"
#include "tests/kit/interface/ControlFixture.h"

namespace {

using kit_test::ControlTest;
using kit_test::Word;

constexpr uint32 kCheck = FourCC("chk1");
constexpr uint32 kRadio = FourCC("rad1");
constexpr uint32 kPush = FourCC("btn1");

// Floors the middle of the mark to whole coordinates so that a test reads one definite pixel: a
// mark from 2 to 13 has its middle at 7.5, and 7 is used. The label must be the one the control
// was made with, since the layout is computed from the view and that text.
BPoint MarkCentre(const BView* view, const char* label) {
    const BRect mark = kit::look::LayOutMark(view, label).mark;
    return BPoint(std::floor((mark.left + mark.right) / 2), std::floor((mark.top + mark.bottom) / 2));
}

// Follows one box through a click, a drag that ends outside, and a change made by code. At each
// stage the value, the messages and the pixel in the middle of the mark are compared, so a control
// that changes its value without redrawing fails here too.
TEST_F(ControlTest, ACheckBoxFlipsAndSendsOnlyWhenReleasedInside) {
    BCheckBox* box = Add(new BCheckBox(BRect(10, 10, 110, 30), "check", "Peaks", new BMessage(kCheck)));
    window->Show();
    Idle();
    const BPoint centre = MarkCentre(box, "Peaks");
    EXPECT_EQ(PixelAt(box, centre), Word(ui_color(B_CONTROL_BACKGROUND_COLOR)));

    Click(box, BPoint(5, 8));
    // The later checks for an empty list depend on this call taking the messages away. If they
    // stayed, the click's message would be counted again after the drag.
    std::vector<BMessage> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kCheck);
    void* source = nullptr;
    EXPECT_EQ(sent[0].FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, box);
    // The default of -1 is neither on nor off, so a message without a "value" field fails instead
    // of passing as a real state.
    EXPECT_EQ(sent[0].GetInt32("value", -1), B_CONTROL_ON);
    Locked([&] { EXPECT_EQ(box->Value(), B_CONTROL_ON); });
    EXPECT_EQ(PixelAt(box, centre), Word(ui_color(B_CONTROL_TEXT_COLOR))) << "the mark shows the value";

    // The press at (5, 8) and the move to (50, 8) are within the box, which is about 100 wide; the
    // release at x 200 is beyond its right edge. Leaving before the release has to cancel the
    // click, so the value stays on.
    Drag(box, BPoint(5, 8), {BPoint(50, 8)}, BPoint(200, 8));
    EXPECT_TRUE(TakeMessages().empty()) << "released outside";
    Locked([&] {
        EXPECT_EQ(box->Value(), B_CONTROL_ON);
        box->SetValue(B_CONTROL_OFF);
    });
    // The redraw caused by SetValue has to finish before the pixel is read, or the old mark could
    // still be there.
    Idle();
    EXPECT_TRUE(TakeMessages().empty()) << "SetValue sends nothing";
    EXPECT_EQ(PixelAt(box, centre), Word(ui_color(B_CONTROL_BACKGROUND_COLOR)));
}

// Two boxes serve as two parents. Three radio buttons share the first and one sits in the second,
// so the test can tell exclusion among siblings from exclusion across the whole window.
TEST_F(ControlTest, RadioButtonsOfOneParentAreExclusive) {
    BBox* group = Add(new BBox(BRect(5, 5, 300, 40), "group"));
    BBox* other = Add(new BBox(BRect(5, 50, 300, 85), "other"));
    std::vector<BRadioButton*> radios;
    // The frames step by 90 and do not overlap: x 5 to 85, 95 to 175 and 185 to 265. Each button's
    // message code is kRadio plus its index, which lets the test tell which one sent.
    for (int i = 0; i < 3; ++i) {
        radios.push_back(new BRadioButton(BRect(5 + 90 * i, 5, 85 + 90 * i, 25), "radio", "Smoke",
                                          new BMessage(kRadio + static_cast<uint32>(i))));
        group->AddChild(radios.back());
    }
    auto* alone = new BRadioButton(BRect(5, 5, 85, 25), "alone", "Fire ", new BMessage(kRadio + 9));
    other->AddChild(alone);
    window->Show();
    // Both groups start with a button on. These calls come before the first TakeMessages, so the
    // count of one message below also shows that setting values by code sent nothing.
    Locked([&] {
        alone->SetValue(B_CONTROL_ON);
        radios[0]->SetValue(B_CONTROL_ON);
    });

    // The click turns the second button on and the first one off, yet one message is expected: the
    // sibling that is switched off stays silent.
    Click(radios[1], BPoint(4, 8));
    const std::vector<BMessage> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kRadio + 1);
    Locked([&] {
        EXPECT_EQ(radios[0]->Value(), B_CONTROL_OFF);
        EXPECT_EQ(radios[1]->Value(), B_CONTROL_ON);
        EXPECT_EQ(radios[2]->Value(), B_CONTROL_OFF);
        EXPECT_EQ(alone->Value(), B_CONTROL_ON) << "another parent, another group";
        // Exclusion has to hold for a value set by code as well as for a click, so the second
        // button goes off here without any input.
        radios[2]->SetValue(B_CONTROL_ON);
        EXPECT_EQ(radios[1]->Value(), B_CONTROL_OFF);
        EXPECT_EQ(alone->Value(), B_CONTROL_ON);
    });
    Idle();
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(PixelAt(radios[2], MarkCentre(radios[2], "Smoke")), Word(ui_color(B_CONTROL_TEXT_COLOR)));
    EXPECT_EQ(PixelAt(radios[1], MarkCentre(radios[1], "Smoke")), Word(ui_color(B_CONTROL_BACKGROUND_COLOR)));
}

// A looper of its own that keeps the control messages it gets.
class Receiver : public BLooper {
public:
    Receiver() : BLooper("receiver") {}
    void MessageReceived(BMessage* message) override {
        // A control's message carries its sender in "source", as the check box test shows. The
        // "sync" message posted further down has no such field and so does not disturb the count.
        if (message->HasField("source")) ++count;
    }
    // Written on the receiver's own thread, so the test locks the looper before reading it.
    int count = 0;
};

// The same button is clicked twice, first with its default target and then with a looper of its
// own as the target. The second message must reach that looper and must not reach the window as
// well.
TEST_F(ControlTest, AButtonSendsToItsWindowUnlessGivenATarget) {
    BButton* button = Add(new BButton(BRect(10, 10, 109, 33), "push", "Low Color", new BMessage(kPush)));
    window->Show();
    Click(button, BPoint(20, 10));
    std::vector<BMessage> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kPush);

    // Made with new and not deleted by the test, because a looper that has been run is ended by
    // Quit, which must be called with the lock held and frees the object.
    auto* receiver = new Receiver;
    receiver->Run();
    Locked([&] { EXPECT_EQ(button->SetTarget(receiver), B_OK); });
    Click(button, BPoint(20, 10));
    // Messages are handled in the order they were posted, so once "sync" has been handled the
    // button's message has been too, and the count can be compared without a sleep.
    ASSERT_EQ(receiver->PostMessageAndWait(BMessage(FourCC("sync"))), B_OK);
    EXPECT_TRUE(TakeMessages().empty());
    ASSERT_TRUE(receiver->Lock());
    EXPECT_EQ(receiver->count, 1);
    receiver->Quit();

    // This handler belongs to no looper, so there is no queue to deliver to, and SetTarget has to
    // refuse it with an error.
    BHandler loose("loose");
    Locked([&] {
        EXPECT_EQ(button->SetTarget(&loose), B_BAD_HANDLER);
        // Without a message of its own, and with none passed to Invoke, the button has nothing to
        // send; Invoke reports that as B_BAD_VALUE.
        button->SetMessage(nullptr);
        EXPECT_EQ(button->Invoke(), B_BAD_VALUE);
    });
}

// The tree mixes views that Tab must stop at with ones it must pass: a box that merely holds a
// radio button, a hidden check box and a plain view. The radio button is one level down, so the
// walk has to enter children before going on to the next sibling.
TEST_F(ControlTest, TabWalksTheNavigableViewsInTreeOrder) {
    BCheckBox* first = Add(new BCheckBox(BRect(10, 10, 110, 30), "first", "Peaks", new BMessage(kCheck)));
    BBox* group = Add(new BBox(BRect(5, 40, 300, 80), "group"));
    auto* inGroup = new BRadioButton(BRect(5, 5, 100, 25), "inGroup", "Wind ", new BMessage(kRadio));
    group->AddChild(inGroup);
    BCheckBox* hidden =
        Add(new BCheckBox(BRect(10, 90, 110, 110), "hidden", "Effects", new BMessage(kCheck)));
    hidden->Hide();
    // Its flags lack B_NAVIGABLE, so Tab must pass it although it is visible.
    Add(new BView(BRect(10, 120, 50, 140), "plain", B_FOLLOW_NONE, B_WILL_DRAW));
    BButton* last = Add(new BButton(BRect(10, 150, 109, 173), "last", "High Color", new BMessage(kPush)));
    window->Show();
    Idle();

    // Nothing has the focus at first, so the first Tab lands on the first view. The fourth Tab
    // wraps round from the button to that view again.
    const std::vector<BView*> order = {first, inGroup, last, first};
    for (BView* expected : order) {
        Type("\t");
        EXPECT_EQ(Focus(), expected) << expected->Name();
    }
    Type("\t", B_SHIFT_KEY);
    EXPECT_EQ(Focus(), last) << "Shift+Tab goes back, wrapping";
    Type("\t", B_SHIFT_KEY);
    EXPECT_EQ(Focus(), inGroup);

    // The focused control draws its label underlined in the navigation
    // colour, and only while it has the focus.
    const BPoint underline = kit::look::LayOutMark(inGroup, "Wind ").labelBaseline + BPoint(1, 2);
    EXPECT_EQ(PixelAt(inGroup, underline), Word(ui_color(B_KEYBOARD_NAVIGATION_COLOR)));
    // Moves the focus from the radio button to the last button. The label left behind must be
    // redrawn without its line, and the keys typed below go to the button.
    Type("\t");
    EXPECT_NE(PixelAt(inGroup, underline), Word(ui_color(B_KEYBOARD_NAVIGATION_COLOR)));

    EXPECT_TRUE(TakeMessages().empty()) << "moving the focus sends nothing";
    Type(" ");
    Type("\n");
    const std::vector<BMessage> sent = TakeMessages();
    ASSERT_EQ(sent.size(), 2u) << "space and enter press the focused button";
    EXPECT_EQ(sent[0].what, kPush);
}

// The box starts off, so a single space must turn it on and send one message, just as a click
// would.
TEST_F(ControlTest, SpacePressesTheFocusedCheckBox) {
    BCheckBox* box = Add(new BCheckBox(BRect(10, 10, 110, 30), "check", "Spectrum", new BMessage(kCheck)));
    window->Show();
    Type("\t");
    Type(" ");
    ASSERT_EQ(TakeMessages().size(), 1u);
    Locked([&] { EXPECT_EQ(box->Value(), B_CONTROL_ON); });
}

// The controls are measured without a window and with frames far too small for them, so the result
// has to come from the font and the label, not from the current frame.
TEST(ControlSize, MarkedControlsAreALineOfTheFontWithTheirLabel) {
    font_height height;
    be_plain_font->GetHeight(&height);
    // The line is rounded up once, after adding. At 12 pixels an ascent of 11.14 and a descent of
    // 2.83 with no leading make 13.97, hence a line of 14 and a preferred height of 18.
    const float line = std::ceil(height.ascent + height.descent + height.leading);
    BCheckBox check(BRect(0, 0, 1, 1), "c", "Peaks", nullptr);
    BRadioButton radio(BRect(0, 0, 1, 1), "r", "Peaks", nullptr);
    BCheckBox longer(BRect(0, 0, 1, 1), "l", "Spectrum", nullptr);
    float width = 0, h = 0, radioWidth = 0, radioHeight = 0, longWidth = 0;
    check.GetPreferredSize(&width, &h);
    radio.GetPreferredSize(&radioWidth, &radioHeight);
    // The height is not wanted here; a null pointer for it must be accepted.
    longer.GetPreferredSize(&longWidth, nullptr);
    EXPECT_EQ(h, line + 4);
    EXPECT_EQ(radioHeight, h);
    EXPECT_EQ(radioWidth, width);
    // Subtracting two widths cancels the space taken by the mark and its gap, so the test need not
    // know their size. What remains is the difference of the two label widths, each rounded up on
    // its own.
    EXPECT_EQ(longWidth - width, std::ceil(be_plain_font->StringWidth("Spectrum")) -
                                     std::ceil(be_plain_font->StringWidth("Peaks")));

    BFont large;
    large.SetSize(24);
    // Changing the font must change the measured size too. Without leading the line grows from 14
    // to 28, so the height goes from 18 to 32, past the margin of 10.
    check.SetFont(&large);
    float largeWidth = 0, largeHeight = 0;
    check.GetPreferredSize(&largeWidth, &largeHeight);
    EXPECT_GT(largeHeight, h + 10);
    EXPECT_GT(largeWidth, width + 30);
}

TEST(ControlSize, AButtonFitsItsLabelWithAMinimumWidth) {
    struct Case {
        const char* label;
        float width;
    };
    // The short label falls back to the minimum width, while the long one is wide enough to set
    // the width itself: its rounded text width plus 20.
    const Case cases[] = {
        {"OK", BButton::kMinimumWidth},
        {"Peak High Color", std::ceil(be_plain_font->StringWidth("Peak High Color")) + 20},
    };
    for (const Case& c : cases) {
        BButton button(BRect(0, 0, 1, 1), "b", c.label, nullptr);
        float width = 0, height = 0;
        button.GetPreferredSize(&width, &height);
        EXPECT_EQ(width, c.width) << c.label;
        font_height font;
        be_plain_font->GetHeight(&font);
        EXPECT_EQ(height, std::ceil(font.ascent + font.descent + font.leading) + 10);
    }
}

}  // namespace
