// The colour picker window on the test screen: it opens on the colour it is
// given, forwards each picked colour to its parent with the components as
// int16 fields, lets other messages be, and tells the parent once when it
// closes, whoever closes it.
#include "settings/ColorWin.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "kit/app/Message.h"
#include "kit/screen/Input.h"
#include "settings/PrefsMessages.h"
#include "tests/settings/PrefsFixture.h"

namespace {

constexpr uint32 kOther = FourCC("othr");

// Stands for the preferences window: keeps every picker message it gets.
class Parent : public BWindow {
public:
    Parent() : BWindow(BRect(200, 150, 599, 449), "parent", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0) {}
    // Runs on the parent's own thread and stores copies for the test to collect with Take().
    // `kOther` is recorded as well, so that a picker wrongly forwarding it would be noticed.
    void MessageReceived(BMessage* message) override {
        if (message->what == kLowColorMessage || message->what == kLowColorClosedMessage ||
            message->what == kOther) {
            std::lock_guard<std::mutex> guard(mutex);
            received.push_back(*message);
        }
    }
    // Swapping empties the list under the lock, so each call returns only what has arrived since
    // the last one.
    std::vector<BMessage> Take() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<BMessage> out;
        out.swap(received);
        return out;
    }

private:
    std::mutex mutex;
    std::vector<BMessage> received;
};

class ColorWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = new Parent;
        parent->Show();
        picker = new ColorWin(parent->Frame(), parent, prefs_test::Rgb(255, 0, 0), "Low Color",
                              kLowColorMessage, kLowColorClosedMessage);
        prefs_test::Idle(picker);
    }
    // The picker goes first because closing it sends a message to the parent, which must still be
    // there. Lock() fails for a picker that the test has already closed.
    void TearDown() override {
        if (picker->Lock()) picker->Quit();
        if (parent->Lock()) parent->Quit();
    }
    // Lets every message the picker sent reach the parent.
    std::vector<BMessage> Sent() {
        // The order matters: the picker must finish first, as its work may put further messages in
        // the parent's queue.
        prefs_test::Idle(picker);
        prefs_test::Idle(parent);
        return parent->Take();
    }

    Parent* parent = nullptr;
    ColorWin* picker = nullptr;
};

TEST_F(ColorWinTest, OpensOverItsParentsLeftTopOnTheGivenColour) {
    prefs_test::Locked(picker, [&] {
        EXPECT_STREQ(picker->Title(), "Low Color");
        EXPECT_EQ(picker->Look(), B_FLOATING_WINDOW_LOOK);
        EXPECT_EQ(picker->Flags(), B_NOT_RESIZABLE);
        EXPECT_FALSE(picker->IsHidden());
        ASSERT_NE(picker->colorControl, nullptr);
        EXPECT_STREQ(picker->colorControl->Name(), "NeedleColor");
        EXPECT_EQ(picker->colorControl->Layout(), B_CELLS_32x8);
        EXPECT_EQ(picker->colorControl->CellSize(), 5.0f);
        EXPECT_EQ(picker->colorControl->ValueAsColor(), make_color(255, 0, 0));
        float width = 0, height = 0;
        picker->colorControl->GetPreferredSize(&width, &height);
        // The window takes the parent's left-top corner, (200, 150), and the control's preferred
        // size.
        EXPECT_EQ(picker->Frame(), BRect(200, 150, 200 + width, 150 + height));
        EXPECT_EQ(picker->CountChildren(), 1);
        EXPECT_EQ(picker->closeCode, kLowColorClosedMessage);
        EXPECT_EQ(picker->parent, parent);
    });
    EXPECT_TRUE(Sent().empty()) << "opening sends nothing";
}

TEST_F(ColorWinTest, EveryPickedColourGoesToTheParentWithItsComponents) {
    // Drag along the blue ramp from 0 to the far right, at a user's pace: the
    // picker reads the control's colour when it forwards each change.
    kit::HeadlessScreen& screen = test::Screen();
    // Blue is already 0 on the opening colour, so neither the press nor the first move changes
    // anything. The moves to 128 and 255 each send a message, and the release at 255 adds none,
    // which makes two.
    screen.MouseDown(prefs_test::RampPoint(picker, picker->colorControl, 3, 0), B_PRIMARY_MOUSE_BUTTON);
    for (int32 level : {0, 128, 255}) {
        screen.MouseMoved(prefs_test::RampPoint(picker, picker->colorControl, 3, level));
        prefs_test::Idle(picker);
    }
    screen.MouseUp(prefs_test::RampPoint(picker, picker->colorControl, 3, 255));
    const std::vector<BMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    int16 blues[2] = {0, 0};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].what, kLowColorMessage);
        // Set to values no component can have, so a field that was not filled in cannot pass for 0
        // or 255.
        int16 red = -1, green = -1;
        EXPECT_EQ(sent[i].FindInt16("red", &red), B_OK);
        EXPECT_EQ(sent[i].FindInt16("green", &green), B_OK);
        EXPECT_EQ(sent[i].FindInt16("blue", &blues[i]), B_OK);
        EXPECT_EQ(red, 255);
        EXPECT_EQ(green, 0);
        EXPECT_FALSE(sent[i].HasField("alpha"));
    }
    // The middle of the ramp may be one level off; its far end has to give exactly 255.
    EXPECT_NEAR(blues[0], 128, 1);
    EXPECT_EQ(blues[1], 255);
}

TEST_F(ColorWinTest, OtherMessagesAreNotForwarded) {
    picker->PostMessage(kOther);
    EXPECT_TRUE(Sent().empty());
}

// Escape does what the close box does.
class ColorWinClosing : public ColorWinTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ColorWinClosing, ItsCloseBoxOrEscapeTellsTheParentOnce) {
    // KeyPress() takes text, so the key code is made into a string of one character with its
    // ending zero.
    const char escape[] = {B_ESCAPE, 0};
    if (GetParam()) {
        kit::HeadlessScreen::KeyPress(picker, escape);
    } else {
        kit::DeliverCloseRequest(picker);
    }
    // The picker closes on its own thread, so the test waits until it has gone. After that only
    // the parent is left to wait for, which is why Sent() is not used here.
    ASSERT_TRUE(prefs_test::WaitFor([&] { return prefs_test::Gone(picker); }));
    prefs_test::Idle(parent);
    const std::vector<BMessage> sent = parent->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kLowColorClosedMessage);
    // The closing message carries no colour or other field.
    EXPECT_TRUE(sent[0].IsEmpty());
}

// Runs the test twice: false uses the close box, true the Escape key.
INSTANTIATE_TEST_SUITE_P(CloseBoxAndEscape, ColorWinClosing, ::testing::Bool());

TEST_F(ColorWinTest, QuitFromAnotherThreadTellsTheParentToo) {
    ASSERT_TRUE(picker->Lock());
    picker->Quit();
    // Checked without waiting: Quit() returns only when the picker has gone.
    EXPECT_TRUE(prefs_test::Gone(picker));
    prefs_test::Idle(parent);
    const std::vector<BMessage> sent = parent->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, kLowColorClosedMessage);
}

}  // namespace
