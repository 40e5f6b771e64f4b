// The engine view's pointer and keyboard handling in a real window on the
// headless screen, driven by injected input: dragging, the context menu and
// its window, and the four shortcuts. The window stands in for the display
// window and records the commands that reach it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "engine/MeterMessages.h"
#include "engine/SpectrumView.h"
#include "kit/app/AppDefs.h"
#include "kit/interface/Alert.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/Window.h"
#include "kit/support/Faults.h"
#include "settings/SpectrumPrefs.h"
#include "tests/kit/interface/MenuTesting.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace {

// Screen position of the window's left top when it opens. At() adds it to view coordinates, and
// the drag tests measure motion from it, so the constructor and the expectations must go on
// sharing this one value.
constexpr BPoint kWindowAt(300, 200);
constexpr const char* kMenuTitle = "SpectrumMenu";

// A borderless window like the display window that keeps the commands it
// gets and refuses to quit when asked, as the display window does.
class CommandWindow : public BWindow {
public:
    CommandWindow()
        : BWindow(BRect(kWindowAt.x, kWindowAt.y, kWindowAt.x + 275, kWindowAt.y + 115), "Pointer test",
                  B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE) {}

    void MessageReceived(BMessage* message) override {
        // The three commands are recorded and stop here, while every other message goes on to
        // BWindow. A command added to the view needs its own test in this condition before
        // Commands() can show it.
        if (message->what == kPrefsMessage || message->what == kUpsideDownMessage ||
            message->what == kMMXSwitchMessage) {
            Record(message->what);
            return;
        }
        BWindow::MessageReceived(message);
    }
    // A quit request lands in the same list as the other commands, so tests can check its order
    // among them. Returning false keeps the window open, which is why the fixture ends it with
    // Quit() directly.
    bool QuitRequested() override {
        Record(B_QUIT_REQUESTED);
        return false;
    }
    void FrameMoved(BPoint where) override { position = where; }

    // The list is copied under the mutex, so the caller can go through its copy while Record()
    // adds to the original.
    std::vector<uint32> Commands() {
        std::lock_guard<std::mutex> guard(mutex_);
        return commands_;
    }

    BPoint position = kWindowAt;  // the window's lock

protected:
    // With a protected destructor the tests can neither delete the window nor put it on the stack;
    // they end it through Quit().
    ~CommandWindow() override = default;

private:
    void Record(uint32 what) {
        std::lock_guard<std::mutex> guard(mutex_);
        commands_.push_back(what);
    }

    std::mutex mutex_;
    std::vector<uint32> commands_;
};

class PointerTest : public ::testing::Test {
protected:
    // Faults and alerts live outside the fixture, so leftovers from an earlier test are cleared
    // before the window is made. The preferences come before OpenWindow() because the view is
    // handed a raw pointer to them.
    void SetUp() override {
        kit::ClearFaults();
        screen.ClearAlerts();
        prefs = std::make_unique<SpectrumPrefs>(BEntry(dir.PathOf(kSettingsFileName).c_str()));
        OpenWindow();
    }

    // The window is told to quit here, while prefs still exists; the fixture's members are
    // destroyed only after TearDown() returns. Clearing faults drops any that the test armed and
    // did not use up.
    void TearDown() override {
        if (window->Lock()) window->Quit();
        kit::ClearFaults();
    }

    // Both pointers are overwritten, so a test that calls this again must quit the first window
    // beforehand. The view is added before Show(), so the window does not appear without it.
    void OpenWindow() {
        window = new CommandWindow;
        view = new SpectrumView(window->Bounds(), window, prefs.get());
        window->AddChild(view);
        window->Show();
    }

    void Idle() { kit::HeadlessScreen::WaitUntilIdle(window); }

    // A point of the view, in screen coordinates.
    BPoint At(float x, float y) const { return BPoint(kWindowAt.x + x, kWindowAt.y + y); }

    // Waiting comes first so that injected motion has been handled before the frame is read. The
    // frame is copied under the window's lock, and the lock is released before returning.
    BPoint WindowLeftTop() {
        Idle();
        window->Lock();
        const BPoint leftTop = window->Frame().LeftTop();
        window->Unlock();
        return leftTop;
    }

    // The open context menu's window, or null.
    kit::MenuWindow* Menu() { return kit_test::MenuNamed(kMenuTitle); }
    bool MenuClosed() { return kit_test::MenuClosed(kMenuTitle); }

    // Opens the context menu with a secondary click at `where`.
    kit::MenuWindow* OpenMenu(BPoint where) {
        // Press and release fall on the same point, so the pair holds no drag. The wait gives the
        // view time to react before the lookup, and a null result means that no menu came up,
        // which one test expects.
        screen.MouseDown(where, B_SECONDARY_MOUSE_BUTTON);
        screen.MouseUp(where);
        Idle();
        return Menu();
    }

    void Click(BPoint where) {
        screen.MouseDown(where, B_PRIMARY_MOUSE_BUTTON);
        screen.MouseUp(where);
    }

    kit::HeadlessScreen& screen = test::Screen();
    test::TempDir dir;
    std::unique_ptr<SpectrumPrefs> prefs;
    CommandWindow* window = nullptr;
    SpectrumView* view = nullptr;
};

TEST_F(PointerTest, APrimaryDragMovesTheWindowByExactlyThePointersMotion) {
    // Steps of every sign, one far outside the window's old bounds.
    const BPoint path[] = {At(40, 30), At(47, 33), At(-200, 400), At(10, -90), At(61, 52)};
    screen.MouseDown(path[0], B_PRIMARY_MOUSE_BUTTON);
    for (const BPoint& point : path) screen.MouseMoved(point);
    // Without this wait the flag could be read before the view has handled the press.
    Idle();
    EXPECT_TRUE(view->dragging);
    screen.MouseUp(path[4]);
    const BPoint moved = WindowLeftTop();
    // The path starts at (40, 30) and ends at (61, 52), so the window must move by (21, 22) to
    // (321, 222). The detours in between have to cancel out exactly, or an error would add up
    // here.
    EXPECT_EQ(moved, kWindowAt + (path[4] - path[0]));
    window->Lock();
    EXPECT_EQ(window->position, moved) << "FrameMoved follows the drag";
    window->Unlock();
    EXPECT_FALSE(view->dragging);
}

TEST_F(PointerTest, MotionMovesNothingWithoutAPrimaryPress) {
    screen.MouseMoved(At(50, 50));
    screen.MouseMoved(At(90, 70));
    EXPECT_EQ(WindowLeftTop(), kWindowAt);

    screen.MouseDown(At(50, 50), B_TERTIARY_MOUSE_BUTTON);
    screen.MouseMoved(At(80, 20));
    screen.MouseUp(At(80, 20));
    EXPECT_EQ(WindowLeftTop(), kWindowAt);
    EXPECT_EQ(Menu(), nullptr) << "the third button alone does nothing";
}

TEST_F(PointerTest, BothButtonsDragAndOpenNoMenu) {
    screen.MouseDown(At(100, 50), B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON);
    screen.MouseMoved(At(130, 45));
    screen.MouseUp(At(130, 45));
    // From (100, 50) to (130, 45) is 30 right and 5 up: with both buttons down the primary one
    // decides.
    EXPECT_EQ(WindowLeftTop(), kWindowAt + BPoint(30, -5));
    EXPECT_EQ(Menu(), nullptr);
}

TEST_F(PointerTest, TheContextMenuHoldsTheTwoCommandsAimedAtTheWindow) {
    // Later lines go through this pointer, so a null menu has to end the test here.
    ASSERT_NE(view->menu, nullptr);
    EXPECT_STREQ(view->menu->Title(), kMenuTitle);
    EXPECT_EQ(view->menu->Layout(), B_ITEMS_IN_COLUMN);
    ASSERT_EQ(view->menu->CountItems(), 2);
    struct Expected {
        const char* label;
        uint32 what;
        char key;
    };
    const Expected items[] = {{"Preferences", kPrefsMessage, 'p'}, {"Close", B_QUIT_REQUESTED, 'x'}};
    for (int32 i = 0; i < 2; ++i) {
        BMenuItem* item = view->menu->ItemAt(i);
        EXPECT_STREQ(item->Label(), items[i].label);
        ASSERT_NE(item->Message(), nullptr);
        EXPECT_EQ(item->Message()->what, items[i].what);
        uint32 modifiers = 0;
        EXPECT_EQ(item->Shortcut(&modifiers), items[i].key);
        EXPECT_EQ(modifiers, B_COMMAND_KEY);
        // The target is the window and not the view that owns the menu, so a chosen command
        // arrives where CommandWindow records it.
        EXPECT_EQ(item->Target(), window);
    }
    EXPECT_TRUE(view->visible);
}

TEST_F(PointerTest, ASecondaryPressOpensTheMenuAtThePointerWithItsShortcutsShown) {
    kit::MenuWindow* menu = OpenMenu(At(60, 40));
    ASSERT_NE(menu, nullptr);
    menu->Lock();
    EXPECT_EQ(menu->Frame().LeftTop(), At(60, 40));
    EXPECT_EQ(menu->Look(), B_NO_BORDER_WINDOW_LOOK);
    menu->Unlock();
    EXPECT_EQ(kit::ShortcutText('p', B_COMMAND_KEY), "Ctrl+P");
    EXPECT_EQ(kit::ShortcutText('x', B_COMMAND_KEY | B_SHIFT_KEY), "Ctrl+Shift+X");
    EXPECT_EQ(WindowLeftTop(), kWindowAt) << "a secondary press does not drag";
    EXPECT_EQ(view->savedEventMask, 0u) << "the release restores the mask from before any drag";
    EXPECT_FALSE(view->dragging);
    // Escape closes the menu, and the empty command list below shows that dismissing it sends
    // nothing.
    kit::HeadlessScreen::KeyPress(menu, "\x1b");
    EXPECT_TRUE(MenuClosed());
    EXPECT_TRUE(window->Commands().empty());
}

TEST_F(PointerTest, ChoosingAnItemSendsItsCommandAndTheWindowStays) {
    struct Case {
        int32 row;
        uint32 command;
    };
    // Close is chosen twice in a row: the second round works only if the window is still there
    // after refusing the first request.
    for (const Case& c : {Case{0, kPrefsMessage}, Case{1, B_QUIT_REQUESTED}, Case{1, B_QUIT_REQUESTED}}) {
        kit::MenuWindow* menu = OpenMenu(At(20, 20));
        ASSERT_NE(menu, nullptr);
        Click(kit_test::RowCentre(menu, c.row));
        ASSERT_TRUE(MenuClosed());
        Idle();
        ASSERT_FALSE(window->Commands().empty());
        EXPECT_EQ(window->Commands().back(), c.command) << "row " << c.row;
    }
    // Three choices must leave exactly three commands; checking only the last one in the loop
    // would miss a command sent twice.
    EXPECT_EQ(window->Commands().size(), 3u);
    EXPECT_NE(screen.FindWindow("Pointer test"), nullptr) << "Close only asks";
}

TEST_F(PointerTest, TheMenuFollowsTheKeyboard) {
    kit::MenuWindow* menu = OpenMenu(At(20, 20));
    ASSERT_NE(menu, nullptr);
    // Key constants are single characters, so each gets a terminating zero to be passed as a
    // string.
    const char down[] = {B_DOWN_ARROW, 0};
    const char up[] = {B_UP_ARROW, 0};
    const char enter[] = {B_ENTER, 0};
    // Down from nothing lights the first row; it wraps around both ways.
    for (const char* key : {down, down, down, up}) kit::HeadlessScreen::KeyPress(menu, key);
    kit::HeadlessScreen::WaitUntilIdle(menu);
    menu->Lock();
    // The four keys light rows 0, 1, 0 and 1: the third wraps from the bottom to the top and the
    // fourth wraps back. Row 1 is Close, hence the quit request after Enter.
    EXPECT_EQ(menu->Highlighted(), 1);
    menu->Unlock();
    kit::HeadlessScreen::KeyPress(menu, enter);
    ASSERT_TRUE(MenuClosed());
    Idle();
    EXPECT_EQ(window->Commands(), std::vector<uint32>{B_QUIT_REQUESTED});
}

TEST_F(PointerTest, APressElsewhereClosesTheMenuWithoutACommand) {
    kit::MenuWindow* menu = OpenMenu(At(20, 20));
    ASSERT_NE(menu, nullptr);
    // On the display window, right of the menu: that press starts a drag.
    screen.MouseDown(At(250, 100), B_PRIMARY_MOUSE_BUTTON);
    screen.MouseUp(At(250, 100));
    EXPECT_TRUE(MenuClosed());
    Idle();
    EXPECT_TRUE(window->Commands().empty());
}

TEST_F(PointerTest, TheFourShortcutsSendTheirCommands) {
    const struct {
        const char* key;
        uint32 command;
    } shortcuts[] = {
        {"p", kPrefsMessage}, {"x", B_QUIT_REQUESTED}, {"u", kUpsideDownMessage}, {"m", kMMXSwitchMessage}};
    std::vector<uint32> expected;
    for (const auto& shortcut : shortcuts) {
        // Keys go straight to the window with no menu open. The menu has items for only two of
        // these four commands, so "u" and "m" must work without one.
        kit::HeadlessScreen::KeyPress(window, shortcut.key, B_COMMAND_KEY);
        expected.push_back(shortcut.command);
    }
    kit::HeadlessScreen::KeyPress(window, "u");  // without the modifier: nothing
    Idle();
    // Comparing whole vectors checks the order as well, and that the bare "u" added nothing.
    EXPECT_EQ(window->Commands(), expected);
}

TEST_F(PointerTest, AMenuThatCannotBeMadeIsReportedAndTheShortcutsStillWork) {
    // SetUp() has already opened a window with a working menu. It has to go first, and the fault
    // must be armed before OpenWindow() builds the next view.
    if (window->Lock()) window->Quit();
    screen.ClearAlerts();
    kit::FailNext(kit::Fault::CreateMenu, 3);
    OpenWindow();
    // There is no wait before this read, so the alert must already be on record when OpenWindow()
    // returns.
    const std::vector<kit::AlertRequest> alerts = screen.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ERR");
    EXPECT_EQ(alerts[0].text, "A memory allocation error ocurred while creating the menu");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts[0].type, B_STOP_ALERT);
    EXPECT_TRUE(view->visible);
    EXPECT_EQ(OpenMenu(At(20, 20)), nullptr);
    kit::HeadlessScreen::KeyPress(window, "p", B_COMMAND_KEY);
    Idle();
    EXPECT_EQ(window->Commands(), std::vector<uint32>{kPrefsMessage});
}

}  // namespace
