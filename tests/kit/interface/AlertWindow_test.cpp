// Alerts as kit windows on the test screen: the window shows the title,
// the text and the buttons; a click on a button, Enter (the last button)
// or the close box ends Go() with that button's index.
#include "kit/interface/AlertWindow.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "kit/interface/Alert.h"
#include "kit/interface/View.h"
#include "kit/interface/Window.h"
#include "kit/screen/Input.h"
#include "tests/kit/interface/MenuTesting.h"

namespace {

constexpr const char* kTitle = "Keep it?";

class AlertWindowTest : public ::testing::Test {
protected:
    void SetUp() override { test::Screen().SetAlertsAsWindows(true); }
    void TearDown() override { test::Screen().SetAlertsAsWindows(false); }

    // Go() of a three-button alert on a thread of its own.
    std::future<int32> Open() {
        return std::async(std::launch::async, [] {
            return (new BAlert(kTitle, "First line\nsecond line", "Cancel", "Later", "Keep"))->Go();
        });
    }

    BWindow* Shown() {
        BWindow* window = nullptr;
        kit_test::Eventually([&] { return (window = test::Screen().FindWindow(kTitle)) != nullptr; });
        if (window) {
            EXPECT_TRUE(kit::HeadlessScreen::WaitUntilIdle(window));
        }
        return window;
    }

    // Presses and releases the primary button over button `index`.
    void ClickButton(BWindow* window, int32 index) {
        BPoint centre;
        ASSERT_TRUE(window->Lock());
        const BView* button = window->FindView((kit::kAlertButtonPrefix + std::to_string(index)).c_str());
        ASSERT_NE(button, nullptr);
        const BRect bounds = button->Bounds();
        centre = button->ConvertToScreen(BPoint(bounds.Width() / 2, bounds.Height() / 2));
        window->Unlock();
        test::Screen().MouseDown(centre, B_PRIMARY_MOUSE_BUTTON);
        test::Screen().MouseUp(centre);
    }
};

TEST_F(AlertWindowTest, ShowsItsTextAndButtonsAndAnswersTheButtonClicked) {
    std::future<int32> answer = Open();
    BWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(kit::AlertWindowText(window), "First line\nsecond line");
    // The buttons in a row under the text, in their order.
    float lastLeft = -1;
    for (int32 i = 0; i < 3; ++i) {
        const BView* button = window->FindView((kit::kAlertButtonPrefix + std::to_string(i)).c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_GT(button->Frame().left, lastLeft);
        lastLeft = button->Frame().left;
        EXPECT_GT(button->Frame().top, window->FindView(kit::kAlertTextName)->Frame().bottom);
    }
    window->Unlock();
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "Go() waits";
    ClickButton(window, 1);
    EXPECT_EQ(answer.get(), 1);
    EXPECT_TRUE(kit_test::Eventually([] { return test::Screen().FindWindow(kTitle) == nullptr; }));
}

TEST_F(AlertWindowTest, EnterPressesTheLastButtonAndTheCloseBoxTheFirst) {
    std::future<int32> byEnter = Open();
    BWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    const char enter[] = {B_ENTER, 0};
    kit::HeadlessScreen::KeyPress(window, enter);
    EXPECT_EQ(byEnter.get(), 2);

    std::future<int32> byClose = Open();
    kit_test::Eventually([] { return test::Screen().FindWindow(kTitle) == nullptr; });
    window = Shown();
    ASSERT_NE(window, nullptr);
    kit::DeliverCloseRequest(window);
    EXPECT_EQ(byClose.get(), 0);
}

}  // namespace
