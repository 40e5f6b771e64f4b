// PrefsView: the panel of the preferences window. It builds the controls
// that edit one display mode's settings (three boxed groups of radio
// buttons and check boxes, four sliders and four colour buttons), computes
// its preferred size from the controls' preferred sizes in the current font,
// and lays them out. It holds no settings and handles no messages: each
// control sends its message to the window, and the window sets the
// controls' values through the public fields.
//
// Threads: built on any thread before it is attached; afterwards used on
// its window's thread or with the window locked.
#pragma once

#include "kit/interface/Box.h"
#include "kit/interface/Button.h"
#include "kit/interface/CheckBox.h"
#include "kit/interface/RadioButton.h"
#include "kit/interface/Slider.h"
#include "kit/interface/View.h"

inline constexpr const char* CIRCLE_MODE_LABEL = "Hot Embers";
inline constexpr const char* BAR_MODE_LABEL = "Tall Pines";
inline constexpr const char* FLAME_MODE_LABEL = "Dry Brush ";
inline constexpr const char* WAVE_MODE_LABEL = "Shrubbery ";
inline constexpr const char* SMOKE_LABEL = "Smoke";
inline constexpr const char* WIND_LABEL = "Wind ";
inline constexpr const char* FIRE_LABEL = "Fire ";
inline constexpr const char* PEAKS_LABEL = "Peaks";
inline constexpr const char* BARS_LABEL = "Spectrum";
inline constexpr const char* BLUR_LABEL = "Effects";
inline constexpr const char* WIDTH_LABEL = "  Number of Elements";
inline constexpr const char* OFFSET_LABEL = "  Peak Offset";
inline constexpr const char* HANG_LABEL = "  Peak Hang Time";
inline constexpr const char* FALL_LABEL = "  Peak Falloff Rate";
// The colour buttons' labels, also the titles of their pickers.
inline constexpr const char* LOW_COLOR_LABEL = "Low Color";
inline constexpr const char* HIGH_COLOR_LABEL = "High Color";
inline constexpr const char* PEAK_LOW_COLOR_LABEL = "Peak Low Color";
inline constexpr const char* PEAK_HIGH_COLOR_LABEL = "Peak High Color";

// The slider bars' fill colour.
inline constexpr rgb_color BE_BLUE = {50, 150, 255, 0};

class PrefsView : public BView {
public:
    // Builds the control tree and computes preferredWidth and
    // preferredHeight. A control that cannot be allocated stays null and
    // takes no room; InitCheck then reports it.
    PrefsView();
    // The BView destructor deletes the controls with the panel.
    ~PrefsView() override;

    // BView's, then ResizeTo(preferredWidth, preferredHeight).
    void AttachedToWindow() override;
    // Writes preferredWidth and preferredHeight.
    void GetPreferredSize(float* width, float* height) override;

    // Sizes the panel and its controls for a panel of `width` by `height`
    // and stores the size in preferredWidth and preferredHeight; positions
    // stay. Not virtual: a resize by the window reaches only BView's.
    void ResizeTo(float width, float height);

    // B_OK, or B_NO_MEMORY when a control could not be allocated.
    status_t InitCheck() const;

    float preferredWidth = 0;
    float preferredHeight = 0;
    BBox* optionsBBox = nullptr;
    BBox* effectBBox = nullptr;
    BBox* modeBBox = nullptr;
    BRadioButton* circlesRadio = nullptr;
    BRadioButton* barRadio = nullptr;
    BRadioButton* flameRadio = nullptr;
    BRadioButton* waveRadio = nullptr;
    BRadioButton* smokeRadio = nullptr;
    BRadioButton* windRadio = nullptr;
    BRadioButton* fireRadio = nullptr;
    BSlider* widthSlider = nullptr;
    BSlider* offsetSlider = nullptr;
    BSlider* hangSlider = nullptr;
    BSlider* falloffSlider = nullptr;
    BButton* lowColorButton = nullptr;
    BButton* highColorButton = nullptr;
    BButton* peakLowColorButton = nullptr;
    BButton* peakHighColorButton = nullptr;
    BCheckBox* peaksBox = nullptr;
    BCheckBox* blurBox = nullptr;
    BCheckBox* barsBox = nullptr;
};
