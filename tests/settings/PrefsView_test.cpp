// The preferences panel: its control tree (names, labels, messages,
// parents, flags), its preferred size and layout computed from the
// controls' preferred sizes in the real font, and what a resize changes.
#include "settings/PrefsView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "tests/settings/PrefsFixture.h"

namespace {

// One expected view of the panel. The table lists parents before their children, and siblings in
// the order they are added.
struct Node {
    const char* name;
    const char* label;  // null for a box
    // The four letters of the message's command, turned into a number by CodeOf.
    const char* code;
    const char* parent;
};
// In the order of creation.
const Node kTree[] = {
    {"ModeBBox", nullptr, nullptr, "PerfTabView"},
    {"CirclesRadio", "Hot Embers", "cirm", "ModeBBox"},
    {"BarRadio", "Tall Pines", "barm", "ModeBBox"},
    {"FlameRadio", "Dry Brush ", "flmm", "ModeBBox"},
    {"WaveRadio", "Shrubbery ", "wavm", "ModeBBox"},
    {"EffectBBox", nullptr, nullptr, "PerfTabView"},
    {"SmokeRadio", "Smoke", "smem", "EffectBBox"},
    {"WindRadio", "Wind ", "wdem", "EffectBBox"},
    {"FireRadio", "Fire ", "fiem", "EffectBBox"},
    {"OptionsBBox", nullptr, nullptr, "PerfTabView"},
    {"PeaksBox", "Peaks", "pbms", "OptionsBBox"},
    {"BarsBox", "Spectrum", "bams", "OptionsBBox"},
    {"BlurBox", "Effects", "bbms", "OptionsBBox"},
    {"WidthSlider", "  Number of Elements", "wslm", "PerfTabView"},
    {"OffsetSlider", "  Peak Offset", "oslm", "PerfTabView"},
    {"hangSlider", "  Peak Hang Time", "hslm", "PerfTabView"},
    {"FalloffSlider", "  Peak Falloff Rate", "fslm", "PerfTabView"},
    {"LowColorSelectButton", "Low Color", "lcbm", "PerfTabView"},
    {"HighColorSelectButton", "High Color", "hcbm", "PerfTabView"},
    {"Peaklow_ColorSelectButton", "Peak Low Color", "plbm", "PerfTabView"},
    {"Peakhigh_ColorSelectButton", "Peak High Color", "phbm", "PerfTabView"},
};

uint32 CodeOf(const char* code) {
    // Copies the four letters into an array of five with a closing zero, the shape of a
    // four-letter literal, because a plain pointer carries no length. The code must have at least
    // four characters.
    const char text[5] = {code[0], code[1], code[2], code[3], 0};
    return FourCC(text);
}

TEST(PrefsViewTree, ControlsHaveTheirNamesLabelsMessagesAndParents) {
    // The panel is tested on its own, without a window, so what is checked here is what its
    // constructor sets up.
    PrefsView panel;
    EXPECT_STREQ(panel.Name(), "PerfTabView");
    EXPECT_EQ(panel.ResizingMode(), B_FOLLOW_ALL_SIDES);
    EXPECT_EQ(panel.Flags(), B_WILL_DRAW);
    EXPECT_EQ(panel.ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));
    EXPECT_EQ(panel.InitCheck(), B_OK);
    // The next child index for each parent. A name not seen before starts at 0, so the count runs
    // separately in each box and in the panel: BarRadio is child 1 of ModeBBox, while EffectBBox
    // is child 1 of PerfTabView.
    std::map<std::string, int32> childIndex;
    for (const Node& node : kTree) {
        BView* view = panel.FindView(node.name);
        ASSERT_NE(view, nullptr) << node.name;
        ASSERT_NE(view->Parent(), nullptr);
        EXPECT_STREQ(view->Parent()->Name(), node.parent) << node.name;
        // Children keep the order they were made in.
        EXPECT_EQ(view->Parent()->ChildAt(childIndex[node.parent]++), view) << node.name;
        // Boxes and controls share one resizing mode. The resize test at the end shows its effect:
        // the views keep their frames when the panel grows.
        EXPECT_EQ(view->ResizingMode(), 0x1212u) << node.name;
        if (!node.label) {
            auto* box = dynamic_cast<BBox*>(view);
            ASSERT_NE(box, nullptr) << node.name;
            EXPECT_EQ(box->Border(), B_FANCY_BORDER);
            EXPECT_EQ(box->Flags(), B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP);
            // A box is not a control and has no label, message or target, so the checks below do
            // not apply to it.
            continue;
        }
        auto* control = dynamic_cast<BControl*>(view);
        ASSERT_NE(control, nullptr) << node.name;
        EXPECT_STREQ(control->Label(), node.label) << node.name;
        ASSERT_NE(control->Message(), nullptr) << node.name;
        EXPECT_EQ(control->Command(), CodeOf(node.code)) << node.name;
        // The message carries its command and no data fields, so a receiver has to tell the
        // controls apart by the command.
        EXPECT_TRUE(control->Message()->IsEmpty()) << node.name;
        // No window has taken the panel in, so no target has been set yet.
        EXPECT_EQ(control->Target(), nullptr) << node.name;
        // Sliders also ask for frame events, which the radios, check boxes and buttons do without.
        const bool slider = dynamic_cast<BSlider*>(control) != nullptr;
        EXPECT_EQ(control->Flags(),
                  slider ? B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE : B_WILL_DRAW | B_NAVIGABLE)
            << node.name;
    }
    // A sample of the panel's public pointers. Each must be the very view that a search by name
    // finds, as other code reaches the controls through either.
    const std::vector<std::pair<BView*, const char*>> fields = {
        {panel.modeBBox, "ModeBBox"},       {panel.effectBBox, "EffectBBox"},
        {panel.optionsBBox, "OptionsBBox"}, {panel.circlesRadio, "CirclesRadio"},
        {panel.waveRadio, "WaveRadio"},     {panel.fireRadio, "FireRadio"},
        {panel.hangSlider, "hangSlider"},   {panel.peakHighColorButton, "Peakhigh_ColorSelectButton"},
        {panel.blurBox, "BlurBox"},         {panel.barsBox, "BarsBox"},
    };
    for (const auto& [field, name] : fields) EXPECT_EQ(field, panel.FindView(name)) << name;
}

TEST(PrefsViewTree, SlidersHaveTheirRangesAndColours) {
    PrefsView panel;
    struct Case {
        BSlider* slider;
        int32 minimum;
        int32 maximum;
    };
    const Case cases[] = {{panel.widthSlider, 1, 72},
                          {panel.offsetSlider, 0, 10},
                          {panel.hangSlider, 0, 1000},
                          {panel.falloffSlider, 0, 10}};
    for (const Case& c : cases) {
        // Starts at -1, outside every range in the table, so limits that are not filled in fail
        // the test.
        int32 minimum = -1, maximum = -1;
        c.slider->GetLimits(&minimum, &maximum);
        EXPECT_EQ(minimum, c.minimum) << c.slider->Name();
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(c.slider->Style(), B_TRIANGLE_THUMB);
        EXPECT_EQ(c.slider->BarColor(), ui_color(B_WINDOW_TAB_COLOR));
        rgb_color fill;
        EXPECT_TRUE(c.slider->FillColor(&fill));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(fill, (rgb_color{50, 150, 255, 0}));
        EXPECT_EQ(c.slider->KeyIncrementValue(), 1);
    }
}

struct Size {
    float width = 0;
    float height = 0;
};

// Asks the view itself, so the expected sizes follow the font in use instead of fixed numbers.
Size Preferred(BView* view) {
    Size size;
    view->GetPreferredSize(&size.width, &size.height);
    return size;
}

// A row of controls side by side in a box, measured the way the panel
// documents it: widths plus 5 summed and cut after each step, the tallest
// height cut.
struct Row {
    float width = 0;
    float tallest = 0;
};

Row Measure(const std::vector<BView*>& controls) {
    Row row;
    for (BView* control : controls) {
        const Size size = Preferred(control);
        // Cutting at every step can give less than cutting the sum once. Widths 50.6 and 40.7 give
        // 55 and then 100, though 50.6 + 40.7 + 10 = 101.3 would be cut to 101.
        row.width = std::trunc(row.width + size.width + 5);
        row.tallest = std::max(row.tallest, std::trunc(size.height));
    }
    return row;
}

TEST(PrefsViewLayout, ThePreferredSizeComesFromTheRowsInTheRealFont) {
    PrefsView panel;
    const Row modes = Measure({panel.circlesRadio, panel.barRadio, panel.flameRadio, panel.waveRadio});
    const Row effects = Measure({panel.smokeRadio, panel.windRadio, panel.fireRadio});
    const Row options = Measure({panel.peaksBox, panel.barsBox, panel.blurBox});
    // The mode row gets 10 more than the other two before they are compared, so it can set the
    // width even when another row measures slightly wider.
    const float widest = std::max({modes.width + 10, effects.width, options.width});
    // One slider and one button stand for each row, on the understanding that the two side by side
    // are equally tall.
    const float s1 = Preferred(panel.widthSlider).height, s2 = Preferred(panel.hangSlider).height;
    const float b1 = Preferred(panel.lowColorButton).height, b2 = Preferred(panel.peakLowColorButton).height;
    EXPECT_EQ(panel.preferredWidth, widest + 20) << "sliders and buttons never widen the panel";
    // With rows of 18, sliders of 40 and buttons of 24 this is 262. By the positions checked
    // below, the last button then ends at 257, which leaves 5 under it.
    EXPECT_EQ(panel.preferredHeight, modes.tallest + 20 + effects.tallest + 15 + options.tallest + 15 + s1 +
                                         5 + s2 + 5 + b1 + 5 + b2 + 5 + 10);
    float width = 0, height = 0;
    panel.GetPreferredSize(&width, &height);
    EXPECT_EQ(width, panel.preferredWidth);
    EXPECT_EQ(height, panel.preferredHeight);

    // Radios side by side, 5 apart; boxes, sliders and buttons in their rows.
    float x = 5;
    for (BView* radio : {panel.circlesRadio, panel.barRadio, panel.flameRadio, panel.waveRadio}) {
        EXPECT_EQ(radio->Frame().LeftTop(), BPoint(x, 5)) << radio->Name();
        x += Preferred(radio).width + 5;
    }
    // Each top builds on the one before. With all three rows 18 tall, the effects box starts at
    // 43, the options box at 76 and the sliders at 114.
    const float effectTop = modes.tallest + 20 + 5;
    const float optionsTop = effectTop + effects.tallest + 15;
    const float sliderTop = optionsTop + options.tallest + 15 + 5;
    EXPECT_EQ(panel.modeBBox->Frame().LeftTop(), BPoint(5, 5));
    EXPECT_EQ(panel.effectBBox->Frame().LeftTop(), BPoint(5, effectTop));
    EXPECT_EQ(panel.optionsBBox->Frame().LeftTop(), BPoint(5, optionsTop));
    // Half of the widest row, not of the panel, which is 20 wider. For a widest row of 300 the
    // right-hand sliders start at 155 and the right-hand buttons at 160.
    const float half = widest / 2;
    EXPECT_EQ(panel.widthSlider->Frame().LeftTop(), BPoint(0, sliderTop));
    EXPECT_EQ(panel.offsetSlider->Frame().LeftTop(), BPoint(half + 5, sliderTop));
    EXPECT_EQ(panel.hangSlider->Frame().LeftTop(), BPoint(0, sliderTop + s1 + 5));
    EXPECT_EQ(panel.falloffSlider->Frame().LeftTop(), BPoint(half + 5, sliderTop + s1 + 5));
    // Below both slider rows. With the first slider at 114 and sliders 40 tall, the buttons start
    // at 204.
    const float buttonTop = sliderTop + s1 + 5 + s2 + 5;
    EXPECT_EQ(panel.lowColorButton->Frame().LeftTop(), BPoint(5, buttonTop));
    EXPECT_EQ(panel.highColorButton->Frame().LeftTop(), BPoint(half + 10, buttonTop));
    EXPECT_EQ(panel.peakLowColorButton->Frame().LeftTop(), BPoint(5, buttonTop + b1 + 5));
    EXPECT_EQ(panel.peakHighColorButton->Frame().LeftTop(), BPoint(half + 10, buttonTop + b1 + 5));
}

// Every view under `view`, depth first.
void Collect(BView* view, std::vector<BView*>& out) {
    for (int32 i = 0; i < view->CountChildren(); ++i) {
        // A parent comes before its own children, and `view` itself is left out.
        out.push_back(view->ChildAt(i));
        Collect(view->ChildAt(i), out);
    }
}

// Gives the window tests their own suite name while using the shared fixture unchanged.
class PrefsViewInWindow : public prefs_test::PrefsWindowTest {};

TEST_F(PrefsViewInWindow, TheWindowTakesThePanelsSizeAndTheControlsFillTheirColumns) {
    Open();
    prefs_test::Locked(window, [&] {
        PrefsView* panel = window->panel;
        // A failed ASSERT leaves just this lambda, so Locked still unlocks the window afterwards.
        ASSERT_NE(panel, nullptr);
        const float w = panel->preferredWidth, h = panel->preferredHeight;
        EXPECT_EQ(window->Bounds(), BRect(0, 0, w, h));
        EXPECT_EQ(panel->Frame(), window->Bounds()) << "the panel fills the window";
        EXPECT_EQ(window->Frame().LeftTop(), BPoint(100, 100)) << "at prefsPosition";
        for (BBox* box : {panel->modeBBox, panel->effectBBox, panel->optionsBBox}) {
            EXPECT_EQ(box->Frame().left, 5) << box->Name();
            // The boxes keep a margin of 5 on the left and run to the panel's right edge.
            EXPECT_EQ(box->Frame().right, w) << box->Name();
        }
        // The radios start 5 below the top of their box, so 10 more than their height leaves 5
        // under them as well.
        EXPECT_EQ(panel->modeBBox->Frame().Height(), Preferred(panel->waveRadio).height + 10);
        EXPECT_EQ(panel->effectBBox->Frame().Height(), Preferred(panel->fireRadio).height + 10);
        EXPECT_EQ(panel->optionsBBox->Frame().Height(), Preferred(panel->barsBox).height + 10);
        for (BSlider* slider :
             {panel->widthSlider, panel->offsetSlider, panel->hangSlider, panel->falloffSlider}) {
            // Wider than the preferred layout needs: for a panel of 320 a slider is 157.5 wide and
            // a button 150. The left button then ends at 155, 5 short of the right one at 160.
            EXPECT_EQ(slider->Frame().Width(), (w - 5) / 2) << slider->Name();
            EXPECT_EQ(slider->Frame().Height(), Preferred(slider).height);
        }
        for (BButton* button : {panel->lowColorButton, panel->highColorButton, panel->peakLowColorButton,
                                panel->peakHighColorButton})
            EXPECT_EQ(button->Frame().Width(), (w - 20) / 2) << button->Name();
        // Radios and check boxes keep their preferred size instead of filling a column. The
        // vector's type is spelled out because the list mixes the two kinds and no common type
        // could be deduced.
        for (BControl* marked :
             std::vector<BControl*>{panel->circlesRadio, panel->fireRadio, panel->peaksBox}) {
            const Size size = Preferred(marked);
            EXPECT_EQ(marked->Frame().Width(), size.width) << marked->Name();
            EXPECT_EQ(marked->Frame().Height(), size.height) << marked->Name();
        }
        // Nothing reaches past the panel's bottom.
        std::vector<BView*> views;
        Collect(panel, views);
        for (BView* view : views) {
            // Views inside a box have frames in that box's coordinates, which cannot be compared
            // with the panel's height.
            if (view->Parent() != panel) continue;
            EXPECT_LE(view->Frame().bottom, h) << view->Name();
        }
    });
}

TEST_F(PrefsViewInWindow, ResizingTheWindowByHandEnlargesOnlyThePanel) {
    Open();
    prefs_test::Locked(window, [&] {
        PrefsView* panel = window->panel;
        std::vector<BView*> views;
        Collect(panel, views);
        std::vector<BRect> frames;
        // Taken before the resize and kept in the same order as `views`, so that one index matches
        // a view with its old frame.
        for (BView* view : views) frames.push_back(view->Frame());
        const BRect before = panel->Frame();
        const float preferredWidth = panel->preferredWidth;
        // The checks run under the same lock right after this call, so the panel's new frame must
        // be in place when it returns.
        window->ResizeBy(60, 40);
        EXPECT_EQ(panel->Frame().Width(), before.Width() + 60);
        EXPECT_EQ(panel->Frame().Height(), before.Height() + 40);
        // Covers the views inside the boxes too: neither moving nor stretching is allowed,
        // although the panel itself follows all four sides of the window.
        for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->Frame(), frames[i]) << views[i]->Name();
        EXPECT_EQ(panel->preferredWidth, preferredWidth) << "the platform's resize does not reach ResizeTo";
    });
}

}  // namespace
