/*
 * Builds a settings panel from top to bottom, measuring as it goes. The constructor makes three
 * boxes, each filled by a BoxRow that places controls left to right, then two columns of sliders
 * and buttons below them. The running preferredHeight both places the next part and ends up as the
 * panel's height. Controls are made with frames that hold only a position, and ResizeTo gives them
 * their sizes once the panel is attached. A failed allocation does not stop the building: the
 * helpers pass nulls along, and InitCheck finds them afterwards.
 */
#include "settings/PrefsView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "kit/app/Message.h"
#include "settings/PrefsMessages.h"

namespace {

// Controls keep their left-top when the panel changes size; ResizeTo alone changes their extent.
constexpr uint32 kControlResizing = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kBoxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kSliderFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

// The frame a control is made with: its left-top; ResizeTo sizes it.
BRect Provisional(BPoint leftTop) {
    return BRect(leftTop, leftTop);
}

// Starts at zero so that a null view measures 0 by 0 in PreferredSize.
struct Size {
    float width = 0;
    float height = 0;
};

// A missing control takes no room.
Size PreferredSize(BView* view) {
    Size size;
    if (view) view->GetPreferredSize(&size.width, &size.height);
    return size;
}

void SizeTo(BView* view, float width, float height) {
    if (view) view->ResizeTo(width, height);
}

void SizeToPreferred(BView* view) {
    const Size size = PreferredSize(view);
    SizeTo(view, size.width, size.height);
}

// Adds `child` to `parent`; without a parent the child is dropped.
template <typename View>
View* Adopt(BView* parent, View* child) {
    if (!child) return nullptr;
    if (!parent) {
        // When a box could not be made, nothing else would own its controls. Deleting them here
        // avoids a leak, and the null returned leaves the panel's field null for InitCheck.
        delete child;
        return nullptr;
    }
    parent->AddChild(child);
    return child;
}

BBox* AddBox(BView* parent, const char* name, BPoint leftTop) {
    return Adopt(parent, new (std::nothrow)
                             BBox(Provisional(leftTop), name, kControlResizing, kBoxFlags, B_FANCY_BORDER));
}

BSlider* AddSlider(BView* parent, BPoint leftTop, const char* name, const char* label, uint32 code,
                   int32 minimum, int32 maximum) {
    BSlider* slider =
        Adopt(parent, new (std::nothrow) BSlider(
                          Provisional(leftTop), name, label, new (std::nothrow) BMessage(code), minimum,
                          maximum, B_HORIZONTAL, B_TRIANGLE_THUMB, kControlResizing, kSliderFlags));
    if (!slider) return nullptr;
    slider->SetBarColor(ui_color(B_WINDOW_TAB_COLOR));
    slider->UseFillColor(true, &BE_BLUE);
    slider->SetKeyIncrementValue(1);
    return slider;
}

BButton* AddButton(BView* parent, BPoint leftTop, const char* name, const char* label, uint32 code) {
    return Adopt(parent, new (std::nothrow)
                             BButton(Provisional(leftTop), name, label, new (std::nothrow) BMessage(code),
                                     kControlResizing, kControlFlags));
}

// One row of controls side by side inside a box, at y 5 from x 5. Each
// control starts 5 after the previous one's preferred width; the row's
// width sums each preferred width plus 5, cut to a whole number after
// each step, and its height is the tallest preferred height, cut likewise.
class BoxRow {
public:
    explicit BoxRow(BView* box) : box_(box) {}

    template <typename Control>
    Control* Add(const char* name, const char* label, uint32 code) {
        Control* control = Adopt(box_, new (std::nothrow) Control(Provisional(BPoint(x_, 5)), name, label,
                                                                  new (std::nothrow) BMessage(code),
                                                                  kControlResizing, kControlFlags));
        const Size size = PreferredSize(control);
        // The position keeps its fraction while the width loses it at each step. Preferred widths
        // 60.5 and 70.5 move x_ from 5 to 70.5 and 146, but width_ from 0 to 65 and then 140. A
        // missing control still adds the gap of 5.
        x_ += size.width + 5;
        width_ = std::trunc(width_ + size.width + 5);
        tallest_ = std::max(tallest_, std::trunc(size.height));
        return control;
    }

    float Width() const { return width_; }
    float Tallest() const { return tallest_; }

private:
    BView* box_;
    float x_ = 5;
    float width_ = 0;
    float tallest_ = 0;
};

}  // namespace

// The 10 by 10 frame is a placeholder until AttachedToWindow applies the computed size. The parts
// must be built in this order, since each is placed from the preferredHeight left by those above
// it.
PrefsView::PrefsView() : BView(BRect(0, 0, 10, 10), "PerfTabView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    modeBBox = AddBox(this, "ModeBBox", BPoint(5, 5));
    BoxRow modeRow(modeBBox);
    circlesRadio = modeRow.Add<BRadioButton>("CirclesRadio", CIRCLE_MODE_LABEL, kCirclesModeMessage);
    barRadio = modeRow.Add<BRadioButton>("BarRadio", BAR_MODE_LABEL, kBarModeMessage);
    flameRadio = modeRow.Add<BRadioButton>("FlameRadio", FLAME_MODE_LABEL, kFlameModeMessage);
    waveRadio = modeRow.Add<BRadioButton>("WaveRadio", WAVE_MODE_LABEL, kWaveModeMessage);
    preferredWidth = std::max(preferredWidth, modeRow.Width() + 10);
    // With every row 18 tall, this gives 38, so the effect box starts at y 43. The later rows add
    // 18 + 15 each: 71 puts the options box at 76, and 104 puts the first sliders at 114.
    preferredHeight = modeRow.Tallest() + 20;

    effectBBox = AddBox(this, "EffectBBox", BPoint(5, preferredHeight + 5));
    BoxRow effectRow(effectBBox);
    smokeRadio = effectRow.Add<BRadioButton>("SmokeRadio", SMOKE_LABEL, kSmokeMessage);
    windRadio = effectRow.Add<BRadioButton>("WindRadio", WIND_LABEL, kWindMessage);
    fireRadio = effectRow.Add<BRadioButton>("FireRadio", FIRE_LABEL, kFireMessage);
    preferredWidth = std::max(preferredWidth, effectRow.Width());
    preferredHeight += effectRow.Tallest() + 15;

    optionsBBox = AddBox(this, "OptionsBBox", BPoint(5, preferredHeight + 5));
    BoxRow optionsRow(optionsBBox);
    peaksBox = optionsRow.Add<BCheckBox>("PeaksBox", PEAKS_LABEL, kPeaksMessage);
    barsBox = optionsRow.Add<BCheckBox>("BarsBox", BARS_LABEL, kBarsMessage);
    blurBox = optionsRow.Add<BCheckBox>("BlurBox", BLUR_LABEL, kBlurMessage);
    preferredWidth = std::max(preferredWidth, optionsRow.Width());
    preferredHeight += optionsRow.Tallest() + 15;

    // Outside the boxes two controls share each row, in two half-width
    // columns of the widest box row.
    const float half = preferredWidth / 2;
    float y = preferredHeight + 10;

    // Each row lies as far below the last as its first control is tall,
    // plus 5.
    auto nextRow = [&](BView* first) {
        // Both totals move by the same step, so y stays 10 below preferredHeight. Call this after
        // both controls of a row are placed; only the left one is measured, and if it is missing
        // the step is just 5.
        const float step = PreferredSize(first).height + 5;
        preferredHeight += step;
        y += step;
    };
    widthSlider = AddSlider(this, BPoint(0, y), "WidthSlider", WIDTH_LABEL, kWidthMessage, 1, 72);
    offsetSlider = AddSlider(this, BPoint(half + 5, y), "OffsetSlider", OFFSET_LABEL, kOffsetMessage, 0, 10);
    nextRow(widthSlider);
    hangSlider = AddSlider(this, BPoint(0, y), "hangSlider", HANG_LABEL, kHangMessage, 0, 1000);
    falloffSlider = AddSlider(this, BPoint(half + 5, y), "FalloffSlider", FALL_LABEL, kFalloffMessage, 0, 10);
    nextRow(hangSlider);
    lowColorButton =
        AddButton(this, BPoint(5, y), "LowColorSelectButton", LOW_COLOR_LABEL, kLowColorButtonMessage);
    highColorButton = AddButton(this, BPoint(half + 10, y), "HighColorSelectButton", HIGH_COLOR_LABEL,
                                kHighColorButtonMessage);
    nextRow(lowColorButton);
    peakLowColorButton = AddButton(this, BPoint(5, y), "Peaklow_ColorSelectButton", PEAK_LOW_COLOR_LABEL,
                                   kPeakLowColorButtonMessage);
    peakHighColorButton = AddButton(this, BPoint(half + 10, y), "Peakhigh_ColorSelectButton",
                                    PEAK_HIGH_COLOR_LABEL, kPeakHighColorButtonMessage);
    nextRow(peakLowColorButton);

    // Added only now, since half had to come from the bare row width. The 10 for the height brings
    // it level with y, which leaves 5 free below the last buttons.
    preferredWidth += 20;
    preferredHeight += 10;
}

PrefsView::~PrefsView() = default;

void PrefsView::AttachedToWindow() {
    BView::AttachedToWindow();
    ResizeTo(preferredWidth, preferredHeight);
}

void PrefsView::GetPreferredSize(float* width, float* height) {
    if (width) *width = preferredWidth;
    if (height) *height = preferredHeight;
}

void PrefsView::ResizeTo(float width, float height) {
    // The qualified name matters: a plain ResizeTo here would call this method again without end.
    BView::ResizeTo(width, height);
    // Only the width follows the panel; each slider keeps the height it prefers. Null controls
    // pass through the helpers harmlessly.
    for (BSlider* slider : {widthSlider, offsetSlider, hangSlider, falloffSlider})
        SizeTo(slider, (width - 5) / 2, PreferredSize(slider).height);
    for (BRadioButton* radio : {circlesRadio, barRadio, flameRadio, waveRadio}) SizeToPreferred(radio);
    // The last radio stands for the whole row's height. The row starts at y 5 inside the box, so
    // the extra 10 leaves 5 above and 5 below.
    SizeTo(modeBBox, width - 5, PreferredSize(waveRadio).height + 10);
    for (BRadioButton* radio : {smokeRadio, windRadio, fireRadio}) SizeToPreferred(radio);
    SizeTo(effectBBox, width - 5, PreferredSize(fireRadio).height + 10);
    for (BCheckBox* box : {peaksBox, blurBox, barsBox}) SizeToPreferred(box);
    SizeTo(optionsBBox, width - 5, PreferredSize(barsBox).height + 10);
    // At width 320 each button is 150 wide. Built from a row width of 300, the left one spans x 5
    // to 155 and the right one starts at 160.
    for (BButton* button : {lowColorButton, highColorButton, peakLowColorButton, peakHighColorButton})
        SizeTo(button, (width - 20) / 2, PreferredSize(button).height);
    // From here on GetPreferredSize reports the last size set, no longer the one computed from the
    // font.
    preferredWidth = width;
    preferredHeight = height;
}

status_t PrefsView::InitCheck() const {
    if (!modeBBox || !effectBBox || !optionsBBox) return B_NO_MEMORY;
    // The array's size must match its list: a larger one would hold a null at the end and make
    // this check fail every time.
    const std::array<const BControl*, 18> controls = {
        circlesRadio,    barRadio,           flameRadio,          waveRadio,  smokeRadio,    windRadio,
        fireRadio,       widthSlider,        offsetSlider,        hangSlider, falloffSlider, lowColorButton,
        highColorButton, peakLowColorButton, peakHighColorButton, peaksBox,   blurBox,       barsBox};
    // A control's message is allocated separately from the control, so the control can exist
    // without one and would then have nothing to send to the window.
    for (const BControl* control : controls)
        if (!control || !control->Message()) return B_NO_MEMORY;
    return B_OK;
}
