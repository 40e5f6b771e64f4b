// BPopUpMenu::Go and its menu window on the test screen: where the window
// opens, waiting for a choice, rows that cannot be chosen, and a menu
// deleted while its window is open.
#include "kit/interface/MenuWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/interface/Menu.h"
#include "tests/kit/interface/MenuTesting.h"
#include "tests/support/TestScreen.h"

namespace {

constexpr uint32 kFirst = FourCC("fst1");
constexpr uint32 kSecond = FourCC("snd2");
constexpr uint32 kProbe = FourCC("prob");

// A looper that keeps the codes of the messages it gets.
class Recorder : public BLooper {
public:
    Recorder() : BLooper("menu test") {}
    void MessageReceived(BMessage* message) override {
        // The probe is left out of the record, so the codes seen by a test come from the menu.
        if (message->what == kProbe) return;
        // Codes are added on the looper's thread and read on the test's, hence the mutex.
        std::lock_guard<std::mutex> guard(mutex_);
        codes_.push_back(message->what);
    }
    // Returns once every message posted before has been handled.
    void Sync() { PostMessageAndWait(BMessage(kProbe)); }
    std::vector<uint32> Codes() {
        // Hands back a copy made under the lock, so later arrivals cannot change the list while a
        // test compares it.
        std::lock_guard<std::mutex> guard(mutex_);
        return codes_;
    }

private:
    std::mutex mutex_;
    std::vector<uint32> codes_;
};

// Gives each test a running looper and a menu of two items aimed at it. The menu is built but not
// opened; each test calls Go with the mode it needs.
class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = new Recorder;
        recorder->Run();
        menu = std::make_unique<BPopUpMenu>("TestMenu", false, false);
        // The order fixes the row numbers the tests click: row 0 sends kFirst and row 1 sends
        // kSecond. The menu owns the items once they are added.
        for (uint32 code : {kFirst, kSecond}) {
            auto* item =
                new BMenuItem(code == kFirst ? "First" : "Second", new BMessage(code), 'f', B_COMMAND_KEY);
            item->SetTarget(recorder);
            menu->AddItem(item);
        }
    }
    void TearDown() override {
        // The menu goes first, because its items point at the recorder. This also closes a window
        // that a test left open.
        menu.reset();
        if (recorder->Lock()) recorder->Quit();
    }

    // The window may appear after Go has been called, or be opened from another thread, so this
    // polls for up to about a second. It returns null if nothing appears, so callers check the
    // result before using it.
    kit::MenuWindow* Shown() {
        kit::MenuWindow* window = nullptr;
        kit_test::Eventually([&] { return (window = kit_test::MenuNamed("TestMenu")) != nullptr; });
        return window;
    }

    bool Gone() { return kit_test::MenuClosed("TestMenu"); }

    // The row's centre is looked up before the press, because the release may close the window and
    // leave nothing to ask.
    void ClickRow(kit::MenuWindow* window, int32 row) {
        const BPoint centre = kit_test::RowCentre(window, row);
        screen.MouseDown(centre, B_PRIMARY_MOUSE_BUTTON);
        screen.MouseUp(centre);
    }

    kit::HeadlessScreen& screen = test::Screen();
    Recorder* recorder = nullptr;
    std::unique_ptr<BPopUpMenu> menu;
};

TEST_F(MenuWindowTest, AMenuNearTheScreensCornerOpensWhereItFits) {
    const BRect screenFrame = screen.Frame();
    // The point is 3 pixels from the right edge and 2 from the bottom, too close for any menu of
    // two rows. The last argument makes Go return at once, so the test can look at the window
    // while it is open.
    menu->Go(BPoint(screenFrame.right - 3, screenFrame.bottom - 2), true, false, true);
    kit::MenuWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    window->Lock();
    const BRect frame = window->Frame();
    window->Unlock();
    // The window must end exactly on the screen's edges: shifted back as far as needed. The width
    // check below rules out a menu squeezed into the small space that was left.
    EXPECT_EQ(frame.right, screenFrame.right);
    EXPECT_EQ(frame.bottom, screenFrame.bottom);
    EXPECT_GT(frame.Width(), 40);
}

TEST_F(MenuWindowTest, AWaitingGoReturnsTheItemChosenAndDeliversItsMessage) {
    // A waiting Go blocks its caller until the menu closes, so it runs on a thread of its own
    // while this one does the clicking.
    std::future<BMenuItem*> chosen =
        std::async(std::launch::async, [&] { return menu->Go(BPoint(40, 40), true); });
    kit::MenuWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    ClickRow(window, 1);
    // Waiting with a limit comes before get, which would otherwise block for as long as the menu
    // stayed open.
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(chosen.get(), menu->ItemAt(1));
    // Go can return before the recorder has handled the item's message, so the queue is drained
    // before the codes are read.
    recorder->Sync();
    EXPECT_EQ(recorder->Codes(), std::vector<uint32>{kSecond});
}

// A click on the disabled row must leave the menu open, or the keys sent next would have no window
// to go to. Escape then ends the waiting Go with null.
TEST_F(MenuWindowTest, EscapeAndDisabledRowsChooseNothing) {
    menu->ItemAt(0)->SetEnabled(false);
    std::future<BMenuItem*> chosen =
        std::async(std::launch::async, [&] { return menu->Go(BPoint(40, 40), true); });
    kit::MenuWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    ClickRow(window, 0);
    // Keys are passed as null-terminated strings, so the one-byte arrow code needs its own
    // terminator.
    const char down[] = {B_DOWN_ARROW, 0};
    kit::HeadlessScreen::KeyPress(window, down);
    kit::HeadlessScreen::WaitUntilIdle(window);
    window->Lock();
    EXPECT_EQ(window->Highlighted(), 1) << "the highlight skips the disabled row";
    window->Unlock();
    kit::HeadlessScreen::KeyPress(window, "\x1b");
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(chosen.get(), nullptr);
    EXPECT_TRUE(recorder->Codes().empty());
}

TEST_F(MenuWindowTest, WithoutDeliveryOrItemsNothingIsSent) {
    // Here the second argument is false: the row can still be chosen and the menu closes, but its
    // message is not delivered.
    menu->Go(BPoint(40, 40), false, false, true);
    kit::MenuWindow* window = Shown();
    ASSERT_NE(window, nullptr);
    ClickRow(window, 0);
    EXPECT_TRUE(Gone());
    recorder->Sync();
    EXPECT_TRUE(recorder->Codes().empty());

    BPopUpMenu empty("Empty");
    // This Go is told to wait. With no rows there would be no choice to wait for, so it has to
    // return null at once.
    EXPECT_EQ(empty.Go(BPoint(40, 40), true, false, false), nullptr) << "an empty menu opens nothing";
    EXPECT_EQ(screen.FindWindow("Empty"), nullptr);
}

// Opens the menu twice without choosing anything, then deletes it. One menu owns at most one
// window, and that window must not outlive it.
TEST_F(MenuWindowTest, DeletingTheMenuClosesItsWindow) {
    menu->Go(BPoint(40, 40), true, false, true);
    ASSERT_NE(Shown(), nullptr);
    // Opening it again replaces the window rather than adding one.
    menu->Go(BPoint(60, 60), true, false, true);
    int menus = 0;
    // Counts across all windows on the screen, adding 1 for each that is a menu window, so a
    // second one would be noticed even though both have the same title.
    for (BWindow* window : screen.Windows()) menus += dynamic_cast<kit::MenuWindow*>(window) != nullptr;
    EXPECT_EQ(menus, 1);
    menu.reset();
    EXPECT_TRUE(Gone());
}

}  // namespace
