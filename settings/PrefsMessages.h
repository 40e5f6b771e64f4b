// The messages the preferences window takes from its panel's controls and
// from its colour pickers. None carries fields of its own but the colours.
#pragma once

#include "kit/support/SupportDefs.h"

// Display mode radios.
inline constexpr uint32 kCirclesModeMessage = FourCC("cirm");
inline constexpr uint32 kBarModeMessage = FourCC("barm");
inline constexpr uint32 kFlameModeMessage = FourCC("flmm");
inline constexpr uint32 kWaveModeMessage = FourCC("wavm");
// Effect radios.
inline constexpr uint32 kSmokeMessage = FourCC("smem");
inline constexpr uint32 kWindMessage = FourCC("wdem");
inline constexpr uint32 kFireMessage = FourCC("fiem");
// Check boxes.
inline constexpr uint32 kPeaksMessage = FourCC("pbms");
inline constexpr uint32 kBarsMessage = FourCC("bams");
inline constexpr uint32 kBlurMessage = FourCC("bbms");
// Sliders.
inline constexpr uint32 kWidthMessage = FourCC("wslm");
inline constexpr uint32 kOffsetMessage = FourCC("oslm");
inline constexpr uint32 kHangMessage = FourCC("hslm");
inline constexpr uint32 kFalloffMessage = FourCC("fslm");
// Colour buttons: open a picker.
inline constexpr uint32 kLowColorButtonMessage = FourCC("lcbm");
inline constexpr uint32 kHighColorButtonMessage = FourCC("hcbm");
inline constexpr uint32 kPeakLowColorButtonMessage = FourCC("plbm");
inline constexpr uint32 kPeakHighColorButtonMessage = FourCC("phbm");
// Pickers: a colour picked, with int16 fields "red", "green" and "blue".
inline constexpr uint32 kLowColorMessage = FourCC("lcsm");
inline constexpr uint32 kHighColorMessage = FourCC("hcsm");
inline constexpr uint32 kPeakLowColorMessage = FourCC("plcm");
inline constexpr uint32 kPeakHighColorMessage = FourCC("phcm");
// Pickers: the picker closes.
inline constexpr uint32 kLowColorClosedMessage = FourCC("lccl");
inline constexpr uint32 kHighColorClosedMessage = FourCC("hccl");
inline constexpr uint32 kPeakLowColorClosedMessage = FourCC("plcl");
inline constexpr uint32 kPeakHighColorClosedMessage = FourCC("phcl");
// Any sender: every setting back to its default.
inline constexpr uint32 kDefaultsMessage = FourCC("DFLT");

// True for the four colour codes the pickers send.
constexpr bool IsColorMessage(uint32 what) {
    return what == kLowColorMessage || what == kHighColorMessage || what == kPeakLowColorMessage ||
           what == kPeakHighColorMessage;
}
