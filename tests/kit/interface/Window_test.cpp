// Windows and views on the headless screen: threads, geometry, pulses,
// workspaces, shortcuts, input routing and bitmap drawing.
#include "kit/interface/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"
#include "kit/kernel/OS.h"
#include "kit/screen/Screen.h"
#include "kit/support/Faults.h"
#include "tests/support/TestScreen.h"

namespace {

constexpr uint32 kShortcutHit = FourCC("shct");

// A view that records what reached it.
class ProbeView : public BView {
public:
    // The view follows all four sides of its parent, so resizing the window changes its frame as
    // well.
    ProbeView(BRect frame, uint32 flags) : BView(frame, "probe", B_FOLLOW_ALL_SIDES, flags) {}
    void Pulse() override {
        ++pulses;
        pulseThread = std::this_thread::get_id();
        clocks.push_back(real_time_clock_usecs());
    }
    void MouseDown(BPoint where) override { events.push_back({'D', where}); }
    void MouseMoved(BPoint where, uint32, const BMessage*) override { events.push_back({'M', where}); }
    void MouseUp(BPoint where) override { events.push_back({'U', where}); }
    struct Event {
        char kind;
        BPoint where;
    };
    // Atomic because tests read it from their own thread without locking the window, while Pulse()
    // adds to it on the window's thread.
    std::atomic<int> pulses{0};
    std::thread::id pulseThread;
    std::vector<bigtime_t> clocks;  // read at each pulse
    std::vector<Event> events;
};

// A window that records its hooks.
class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(BRect frame)
        : BWindow(frame, "probe window", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0) {}
    void FrameMoved(BPoint where) override { moves.push_back(where); }
    void WorkspaceActivated(int32 workspace, bool active) override {
        activations.push_back({workspace, active});
    }
    void WorkspacesChanged(uint32 oldSet, uint32 newSet) override { changes.push_back({oldSet, newSet}); }
    void MessageReceived(BMessage* message) override {
        // Counted here and still passed on, so the base class sees the message too.
        if (message->what == kShortcutHit) ++shortcuts;
        BWindow::MessageReceived(message);
    }
    std::vector<BPoint> moves;
    std::vector<std::pair<int32, bool>> activations;
    std::vector<std::pair<uint32, uint32>> changes;
    int shortcuts = 0;
};

// Gives each test a window that has not been shown yet, with two views side by side: `pulsing` in
// the left half asks for pulses, `quiet` in the right half does not. A test that needs the window
// on screen calls Show() itself.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both edges of a BRect belong to it, so this is 299 - 100 + 1 = 200 pixels wide and 349 -
        // 200 + 1 = 150 high.
        window = new ProbeWindow(BRect(100, 200, 299, 349));
        pulsing = new ProbeView(BRect(0, 0, 99, 149), B_WILL_DRAW | B_PULSE_NEEDED);
        quiet = new ProbeView(BRect(100, 0, 199, 149), B_WILL_DRAW);
        window->AddChild(pulsing);
        window->AddChild(quiet);
    }
    void TearDown() override {
        // Quit() is called with the lock held and ends the window together with its views, so
        // nothing is deleted here. Lock() fails if the window has already gone.
        if (window->Lock()) window->Quit();
    }
    // Runs `body` with the window locked.
    template <typename Body>
    void Locked(Body body) {
        // A failed ASSERT returns only from the function it stands in. Here that skips the body
        // while the calling test goes on; inside a body it leaves just the lambda, so Unlock()
        // below still runs.
        ASSERT_TRUE(window->Lock());
        body();
        window->Unlock();
    }

    ProbeWindow* window;
    ProbeView* pulsing;
    ProbeView* quiet;
};

TEST_F(WindowTest, GeometryIsInScreenCoordinatesAndResizeKeepsTheLeftTop) {
    EXPECT_EQ(window->Frame(), BRect(100, 200, 299, 349));
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 149));
    EXPECT_EQ(window->ContentWidth(), 200);
    window->MoveBy(5, -7);
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(105, 193));
    window->MoveTo(10, 20);
    // Both moves have reached FrameMoved() by the time the calls return, even though the window
    // was never shown.
    ASSERT_EQ(window->moves.size(), 2u);
    EXPECT_EQ(window->moves[1], BPoint(10, 20));
    // The arguments are right minus left and bottom minus top, not pixel counts: 10 + 300 = 310
    // and 20 + 100 = 120, which makes 301 x 101 pixels.
    window->ResizeTo(300, 100);
    EXPECT_EQ(window->Frame(), BRect(10, 20, 310, 120));
    // The view's left edge is at 100 in the window, so x is 10 + 100 + 1 = 111 and y is 20 + 0 + 2
    // = 22.
    EXPECT_EQ(quiet->ConvertToScreen(BPoint(1, 2)), BPoint(111, 22));
}

TEST_F(WindowTest, PulsesReachFlaggedViewsOnTheWindowsOwnThread) {
    window->SetPulseRate(16777);
    window->Show();
    // The counts are read right after this loop with no further wait, so StepPulse() has to return
    // only once the window has handled the pulse.
    for (int i = 0; i < 3; ++i) test::Screen().StepPulse(16777);
    EXPECT_EQ(pulsing->pulses.load(), 3);
    EXPECT_EQ(quiet->pulses.load(), 0);
    EXPECT_NE(pulsing->pulseThread, std::this_thread::get_id());
    // The window is running on its own thread by now, so the rate is changed under the lock; the
    // first call came before Show().
    Locked([&] { window->SetPulseRate(0); });
    test::Screen().StepPulse(16777);
    EXPECT_EQ(pulsing->pulses.load(), 3) << "no pulse rate, no pulse";
}

TEST_F(WindowTest, TheFrameHookRunsOnTheWindowsThreadJustBeforeEachPulse) {
    window->SetPulseRate(16777);
    window->Show();
    std::vector<int> pulsesBefore;  // the view's pulses so far, at each call
    std::atomic<int> elsewhere{0};
    kit::SetFrameHook([&](BWindow& pulsed) {
        // Counts calls made for another window or off the window's thread. The check after the
        // loop runs on the test's thread, where a gtest failure inside the hook would be harder to
        // place.
        if (&pulsed != window || !pulsed.IsLooperThread()) ++elsewhere;
        pulsesBefore.push_back(pulsing->pulses.load());
    });
    for (int i = 0; i < 4; ++i) test::Screen().StepPulse(16777);
    // An empty function removes the hook. The fifth pulse below must then add no entry, which is
    // why four are expected; they run from 0 because the hook comes before the view's count goes
    // up.
    kit::SetFrameHook({});
    test::Screen().StepPulse(16777);
    EXPECT_EQ(pulsesBefore, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(elsewhere.load(), 0);

    // Replacing the hook waits for a call under way, so that whatever the old
    // one uses may go as soon as it returns.
    std::atomic<bool> inside{false};
    kit::SetFrameHook([&](BWindow&) {
        inside = true;
        // Long enough that a SetFrameHook() which did not wait would return while `inside` is
        // still true.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        inside = false;
    });
    // The pulse is stepped from a second thread, leaving this one free to replace the hook in the
    // middle of the call. The loop below holds the replacement back until the hook has been
    // entered.
    std::thread pulse([] { test::Screen().StepPulse(16777); });
    while (!inside) std::this_thread::yield();
    kit::SetFrameHook({});
    EXPECT_FALSE(inside.load());
    pulse.join();
}

TEST_F(WindowTest, ASeriesOfPulsesRunsOnTheWindowsThreadAndStopsWhenAskedTo) {
    window->SetPulseRate(16777);
    window->Show();
    const bigtime_t start = real_time_clock_usecs();
    std::vector<int64> before;
    std::vector<int64> after;
    std::thread::id hookThread;
    // Asks for up to 5 pulses, 100 microseconds apart, and returns how many took place. Either
    // hook ends the series by returning false: the first before its pulse, the second after it.
    // Here after(2) gives 2 < 2, so pulses 0, 1 and 2 run and the result is 3.
    const int64 pulses = test::Screen().RunPulses(
        window, 5, 100,
        [&](int64 k) {
            before.push_back(k);
            hookThread = std::this_thread::get_id();
            return true;
        },
        [&](int64 k) {
            after.push_back(k);
            EXPECT_EQ(pulsing->pulses.load(), k + 1) << "the pulse comes between the hooks";
            return k < 2;
        });
    EXPECT_EQ(pulses, 3) << "the third afterPulse said stop";
    EXPECT_EQ(before, (std::vector<int64>{0, 1, 2}));
    EXPECT_EQ(after, (std::vector<int64>{0, 1, 2}));
    EXPECT_EQ(pulsing->clocks, (std::vector<bigtime_t>{start + 100, start + 200, start + 300}))
        << "the clock moves before each pulse, as StepPulse moves it";
    EXPECT_EQ(hookThread, pulsing->pulseThread);
    EXPECT_NE(hookThread, std::this_thread::get_id());

    // A refusal from the first hook comes before any pulse, so the result is 0 and the view's
    // count stays at 3.
    EXPECT_EQ(test::Screen().RunPulses(
                  window, 5, 100, [](int64) { return false; }, [](int64) { return true; }),
              0);
    EXPECT_EQ(pulsing->pulses.load(), 3);
    test::Screen().StepPulse(100);
    // The last pulse was at start + 300, so this also shows that the refused series left the clock
    // alone.
    EXPECT_EQ(pulsing->clocks.back(), start + 400) << "and StepPulse goes on from there";
}

TEST_F(WindowTest, AWindowBelongsToTheWorkspaceShownWhenItWasMade) {
    // The set is a bit mask in which bit n stands for workspace n.
    EXPECT_EQ(window->Workspaces(), 1u << test::Screen().CurrentWorkspace());
    window->Show();
    test::Screen().SwitchWorkspace(3);
    // The hooks run on the window's thread, so it gets time to handle each change before the next
    // one is made.
    kit::HeadlessScreen::WaitUntilIdle(window);
    test::Screen().SwitchWorkspace(0);
    kit::HeadlessScreen::WaitUntilIdle(window);
    // Bits 1 and 3, so workspaces 1 and 3. The current workspace stays 0, and no activation is
    // added.
    test::Screen().SetWindowWorkspaces(window, 0b1010);
    kit::HeadlessScreen::WaitUntilIdle(window);
    Locked([&] {
        // A switch reports the workspace left, then the one entered. The window hears of workspace
        // 3 although its own set held only workspace 0 at the time.
        const std::vector<std::pair<int32, bool>> expected = {{0, false}, {3, true}, {3, false}, {0, true}};
        EXPECT_EQ(window->activations, expected);
        ASSERT_EQ(window->changes.size(), 1u);
        EXPECT_EQ(window->changes[0], std::make_pair(1u, 0b1010u));
        EXPECT_EQ(window->Workspaces(), 0b1010u);
    });
}

TEST_F(WindowTest, ShortcutsNeedTheCommandKeyAndRunBeforeTheKeyIsDone) {
    window->AddShortcut('k', B_COMMAND_KEY, new BMessage(kShortcutHit));
    window->Show();
    kit::HeadlessScreen::KeyPress(window, "k", 0);
    kit::HeadlessScreen::KeyPress(window, "k", B_COMMAND_KEY);
    // Shift and the capital letter do not stop the match, so this press counts along with the one
    // before it; the press without the command key does not.
    kit::HeadlessScreen::KeyPress(window, "K", B_COMMAND_KEY | B_SHIFT_KEY);
    kit::HeadlessScreen::WaitUntilIdle(window);
    Locked([&] { EXPECT_EQ(window->shortcuts, 2); });
}

TEST_F(WindowTest, APressedViewKeepsThePointerWhileItAsked) {
    window->Show();
    kit::HeadlessScreen& screen = test::Screen();
    screen.MouseDown(BPoint(110, 210), B_PRIMARY_MOUSE_BUTTON);  // in `pulsing`
    kit::HeadlessScreen::WaitUntilIdle(window);
    // The mask is set after the press has been handled and while the button is still down. It
    // keeps pointer events coming to this view until the release.
    Locked([&] { pulsing->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS); });
    screen.MouseMoved(BPoint(500, 500));  // far outside the window
    screen.MouseUp(BPoint(500, 500));
    screen.MouseMoved(BPoint(250, 210));  // over `quiet` now
    kit::HeadlessScreen::WaitUntilIdle(window);
    Locked([&] {
        ASSERT_EQ(pulsing->events.size(), 3u);
        EXPECT_EQ(pulsing->events[0].kind, 'D');
        EXPECT_EQ(pulsing->events[0].where, BPoint(10, 10));
        EXPECT_EQ(pulsing->events[1].kind, 'M');
        // Still in the view's own coordinates, though far outside its bounds: 500 - 100 and 500 -
        // 200.
        EXPECT_EQ(pulsing->events[1].where, BPoint(400, 300));
        EXPECT_EQ(pulsing->events[2].kind, 'U');
        ASSERT_FALSE(quiet->events.empty());
        // The release ended the hold, so the last move went to the view under the pointer: x is
        // 250 - 100 - 100 = 50, y is 210 - 200 = 10.
        EXPECT_EQ(quiet->events.back().where, BPoint(50, 10));
    });
}

TEST_F(WindowTest, DrawBitmapScalesWithNearestNeighbour) {
    BBitmap bitmap(BRect(0, 0, 279, 119), B_RGB32);
    auto* bits = static_cast<uint8*>(bitmap.Bits());
    for (int32 y = 0; y < 120; ++y)
        for (int32 x = 0; x < 280; ++x) {
            // Each pixel holds its own position, y in the upper 16 bits and x in the lower, so a
            // drawn pixel tells which source pixel it came from.
            const uint32 word = static_cast<uint32>(y << 16 | x);
            std::memcpy(bits + y * bitmap.BytesPerRow() + 4 * x, &word, 4);
        }
    Locked([&] {
        // The window goes first: the view follows its sides, so resizing the window afterwards
        // would change the view again. Both end up 276 x 116 pixels.
        window->ResizeTo(275, 115);
        pulsing->ResizeTo(275, 115);
        // The source is 275 x 115 pixels and the destination 277 x 117, one column and one row
        // more than the content can show.
        pulsing->DrawBitmap(&bitmap, BRect(2, 2, 276, 116), BRect(0, 0, 276, 116));
        const std::vector<uint32>& content = window->Content();
        ASSERT_EQ(window->ContentWidth(), 276);
        for (int32 e = 0; e < 116; ++e)
            for (int32 d = 0; d < 276; ++d) {
                // Integer division rounds down to the nearest source pixel. Columns 0 and 1 both
                // take source column 2, and column 275 takes 2 + 75625 / 277 = 2 + 273 = 275.
                const uint32 want = static_cast<uint32>((2 + e * 115 / 117) << 16 | (2 + d * 275 / 277));
                ASSERT_EQ(content[static_cast<size_t>(e * 276 + d)], want) << d << "," << e;
            }
    });
}

TEST(WindowLife, QuitFromAnotherThreadEndsTheWindowAndItsViews) {
    auto* window = new ProbeWindow(BRect(0, 0, 9, 9));
    window->Show();
    ASSERT_TRUE(window->Lock());
    window->Quit();
    EXPECT_FALSE(window->Lock());
    // The screen no longer finds the window as soon as Quit() returns, with no wait in between.
    EXPECT_EQ(test::Screen().FindWindow("probe window"), nullptr);
}

TEST(WindowLife, ForcedFailuresMakeNothrowNewGiveNull) {
    // Arms one failure for the next window. Nothrow new yields null when the allocation gives
    // null, and the constructor is then not run.
    kit::FailNext(kit::Fault::CreateWindow);
    EXPECT_EQ(new (std::nothrow) ProbeWindow(BRect(0, 0, 9, 9)), nullptr);
    kit::FailNext(kit::Fault::CreateView);
    EXPECT_EQ(new (std::nothrow) ProbeView(BRect(0, 0, 9, 9), 0), nullptr);
    // The forced failure was used up by the view before, so this one succeeds. It was never added
    // to a window, so the test deletes it.
    auto* view = new (std::nothrow) ProbeView(BRect(0, 0, 9, 9), 0);
    EXPECT_NE(view, nullptr);
    delete view;
}

}  // namespace
