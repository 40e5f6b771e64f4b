// The engine's frame cycle on a real view without a window: peaks, level
// hand-over, settings snapshot, bitmap chores and the reduced states after a
// failed construction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/SpectrumView.h"
#include "kit/support/Faults.h"
#include "settings/SpectrumPrefs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace {

// Fixture for one view with its own preferences. The tests call the frame methods directly instead
// of waiting for a window's pulses, and read the view's fields between the calls.
class FrameCycle : public ::testing::Test {
protected:
    void SetUp() override {
        test::Screen().ClearAlerts();
        prefs = std::make_unique<SpectrumPrefs>(BEntry(dir.PathOf(kSettingsFileName).c_str()));
        view = std::make_unique<SpectrumView>(BRect(0, 0, 275, 115), nullptr, prefs.get());
        view->TakeSettingsSnapshot();
    }

    // One pulse's peak update with the levels given for band 0.
    uint8 PeakAfter(uint8 level) {
        // Band 0 alone gets a level. UpdatePeaks is called directly rather than through Pulse,
        // which would clear the levels after the frame.
        view->levels[0] = level;
        view->UpdatePeaks(kPulseMicros);
        return view->peaks[0];
    }

    void SetRecord(int32 hangMs, int32 falloff) {
        prefs->current->peakHangMs = hangMs;
        prefs->current->peakFalloff = falloff;
        // The snapshot must come after both writes: the frame copy changes when it is taken, not
        // when a record is edited.
        view->TakeSettingsSnapshot();
    }

    // Members are destroyed in reverse order, so the view goes first, then the preferences it was
    // given a raw pointer to, and last the directory that holds their file.
    test::TempDir dir;
    std::unique_ptr<SpectrumPrefs> prefs;
    std::unique_ptr<SpectrumView> view;
};

TEST_F(FrameCycle, APeakFallsByAGrowingStepOnceItsHangTimeIsOver) {
    SetRecord(0, 4);
    EXPECT_EQ(PeakAfter(200), 200);
    // With falloff 4 the steps are 4, 5, 6, 7 and 8: 200 - 4 = 196, 196 - 5 = 191, and so on down
    // to 170.
    const std::vector<uint8> expected = {196, 191, 185, 178, 170};
    for (uint8 want : expected) EXPECT_EQ(PeakAfter(0), want);
}

TEST_F(FrameCycle, PeaksHoldForTheHangTimeStrictly) {
    // 500 ms: 29 pulses of 16,777 us make 486,533 us, 30 make 503,310.
    SetRecord(500, 4);
    PeakAfter(100);
    for (int pulse = 1; pulse <= 29; ++pulse) EXPECT_EQ(PeakAfter(0), 100) << pulse;
    EXPECT_EQ(PeakAfter(0), 96);
    // A level equal to the peak renews nothing: it keeps falling.
    EXPECT_EQ(PeakAfter(91), 91);
    // The next step is 6 and would lead to 85; the level of 91 stops the fall.
    EXPECT_EQ(PeakAfter(91), 91);
}

TEST_F(FrameCycle, FallStepRules) {
    struct Case {
        int32 falloff;
        uint8 start;
        std::vector<uint8> falls;
    };
    const Case cases[] = {
        {0, 50, {50, 49, 47, 44}},  // the first fall is by 0
        {150, 250, {150, 50, 0}},   // low 8 bits, never more than 100
        {300, 250, {206, 161}},     // 300 & 0xFF = 44
        {4, 3, {0, 0}},             // smaller than the step: to 0, step unchanged
    };
    for (const Case& c : cases) {
        // A fresh view for each case, so that no peak, step or hang time carries over from the
        // case before.
        SetUp();
        SetRecord(0, c.falloff);
        PeakAfter(c.start);
        // Falloff 150 meets the cap twice: 250 - 100 = 150, then 50 rather than 49, because the
        // step does not grow past 100. Falloff 300 becomes 44, then 45.
        for (uint8 want : c.falls) EXPECT_EQ(PeakAfter(0), want) << "falloff " << c.falloff;
    }
    SetUp();
    SetRecord(0, 4);
    PeakAfter(3);
    EXPECT_EQ(PeakAfter(0), 0);
    EXPECT_EQ(view->peakStep[0], 4) << "a drop to 0 does not grow the step";
}

TEST_F(FrameCycle, APeakNeverFallsBelowItsLevel) {
    SetRecord(0, 10);
    PeakAfter(100);
    EXPECT_EQ(PeakAfter(95), 95);
    EXPECT_EQ(view->peakHang[0] > 0.0f, true) << "the raise does not reset the hang time";
}

TEST_F(FrameCycle, SnapshotClampsTheFrameCopyButNotTheSettings) {
    // The mode number and the record pointer are set separately: 9 is not clamped and arrives in
    // frameMode unchanged, while the values come from record 3.
    prefs->currentMode = 9;
    prefs->current = &prefs->modes[3];
    prefs->modes[3].elements = 0;
    prefs->modes[3].peakOffset = 1000;
    prefs->modes[3].showPeaks = 7;
    prefs->modes[3].effectsOn = 0;
    view->TakeSettingsSnapshot();
    EXPECT_EQ(view->frameMode, 9);
    EXPECT_EQ(view->frameSettings.elements, 1);
    EXPECT_EQ(view->frameSettings.peakOffset, 10);
    EXPECT_EQ(view->frameSettings.showPeaks, 1);
    EXPECT_EQ(view->frameSettings.effectsOn, 0);
    EXPECT_EQ(prefs->modes[3].elements, 0);
    EXPECT_EQ(prefs->modes[3].peakOffset, 1000);
    EXPECT_EQ(prefs->modes[3].showPeaks, 7);
    prefs->modes[3].elements = 500;
    prefs->modes[3].peakOffset = -3;
    view->TakeSettingsSnapshot();
    // Both ends of the ranges are covered: 0 and 500 elements become 1 and 72, offsets -3 and 1000
    // become 0 and 10.
    EXPECT_EQ(view->frameSettings.elements, 72);
    EXPECT_EQ(view->frameSettings.peakOffset, 0);
}

TEST_F(FrameCycle, ClearBitmapEdgesBlackensExactlyTheMargin) {
    auto* back = static_cast<uint8*>(view->backBitmap->Bits());
    std::memset(back, 0x5A, static_cast<size_t>(view->backBitmap->BitsLength()));
    view->ClearBitmapEdges();
    const int32 bpr = view->backBitmap->BytesPerRow();
    for (int32 y = 0; y < kFrameHeight; ++y)
        for (int32 x = 0; x < kFrameWidth; ++x) {
            const bool margin = y == 0 || x < 2 || x > 277;
            const uint8* pixel = back + y * bpr + 4 * x;
            // The fourth byte is checked too: the margin loses its alpha, unlike the pixels
            // cleared by ClearBitmap.
            for (int b = 0; b < 4; ++b) ASSERT_EQ(pixel[b], margin ? 0 : 0x5A) << x << "," << y;
        }
}

TEST_F(FrameCycle, ClearBitmapKeepsEveryAlphaByte) {
    auto* front = static_cast<uint8*>(view->frontBitmap->Bits());
    // A varied pattern tells a kept byte from one set to a constant: byte 3 holds 22 and must keep
    // it, while bytes 0 to 2 (1, 8, 15) must become 0.
    for (int32 i = 0; i < view->frontBitmap->BitsLength(); ++i) front[i] = static_cast<uint8>(i * 7 + 1);
    view->ClearBitmap();
    for (int32 i = 0; i < view->frontBitmap->BitsLength(); ++i)
        ASSERT_EQ(front[i], i % 4 == 3 ? static_cast<uint8>(i * 7 + 1) : 0) << i;
}

TEST_F(FrameCycle, SwapExchangesTheRoles) {
    BBitmap* a = view->bitmapA;
    BBitmap* b = view->bitmapB;
    EXPECT_EQ(view->frontBitmap, a);
    EXPECT_EQ(view->backBitmap, b);
    view->SwapBitmaps();
    EXPECT_EQ(view->frontBitmap, b);
    EXPECT_EQ(view->backBitmap, a);
    view->SwapBitmaps();
    EXPECT_EQ(view->frontBitmap, a);
}

TEST_F(FrameCycle, LevelsHandedOverShowOnOnePulseOnly) {
    uint8 data[kBands];
    for (int i = 0; i < kBands; ++i) data[i] = static_cast<uint8>(i + 1);
    // A hang time of 1000 ms outlasts these few pulses of about 17 ms, so no peak falls during the
    // test.
    SetRecord(1000, 4);
    view->StoreLevels(data);
    EXPECT_EQ(view->levels[5], 0) << "nothing moves before the pulse";
    view->Pulse();
    EXPECT_EQ(view->peaks[5], 6);
    EXPECT_EQ(view->levels[5], 0) << "levels are cleared after the frame";
    // A pulse without new data sees silence: the peak holds, nothing new.
    data[5] = 200;
    // The caller's array now holds 200, but without another StoreLevels the pulse must not pick it
    // up.
    view->Pulse();
    EXPECT_EQ(view->peaks[5], 6);
    view->StoreLevels(data);
    view->Pulse();
    EXPECT_EQ(view->peaks[5], 200);
}

TEST(FrameCycleFailures, ASemaphoreFailureShowsItsAlertAndLeavesTheViewInert) {
    struct Case {
        status_t code;
        const char* text;
    };
    const Case cases[] = {
        {B_NO_MEMORY, "Fatal memory allocation error"},
        {B_NO_MORE_SEMS, "Fatal error, no more semaphores avaiable"},
        {B_BAD_VALUE, "Bad semaphore, bad!"},
        {B_ERROR, "The semaphore has gone pear shaped"},
    };
    for (const Case& c : cases) {
        test::Screen().ClearAlerts();
        kit::FailNext(kit::Fault::CreateSemaphore, 1, c.code);
        {
            SpectrumView view(BRect(0, 0, 275, 115), nullptr, nullptr);
            EXPECT_EQ(view.bitmapA, nullptr);
            view.visible = true;
            view.Pulse();  // peaks still run; no frame, no hang
        }
        // The alerts are read after the view's scope has ended, so one raised by the destructor
        // would be counted as well.
        const auto alerts = test::Screen().Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "ERR");
        EXPECT_EQ(alerts[0].text, c.text);
        EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    }
}

TEST(FrameCycleFailures, ABitmapFailureShowsItsAlertAndNothingWaitsOnTheSemaphore) {
    test::Screen().ClearAlerts();
    // One failed allocation is enough: both bitmap pointers must end up null, so no later call
    // meets half a pair.
    kit::FailNext(kit::Fault::AllocateBitmap, 1);
    {
        SpectrumView view(BRect(0, 0, 275, 115), nullptr, nullptr);
        EXPECT_EQ(view.bitmapA, nullptr);
        EXPECT_EQ(view.bitmapB, nullptr);
        view.visible = true;
        view.Pulse();
        view.DrawSpectrum();
        view.ClearBitmap();
    }  // the destructor must not wait on the never-released semaphore
    const auto alerts = test::Screen().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ERR");
    EXPECT_EQ(alerts[0].text, "Unable to allocate enough memory for Pyre Wick bitmaps");
}

}  // namespace
