// The host's codec and text form of the settings file, against files the
// add-on's own SpectrumPrefs writes: every key as the preferences window can
// set it, and the damaged files the add-on loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/settings/SettingsImage.h"
#include "host/settings/SettingsText.h"
#include "kit/storage/Directory.h"
#include "settings/PrefsView.h"
#include "settings/SpectrumPrefs.h"
#include "tests/support/TempDir.h"

namespace {

using test::Bytes;

// What SpectrumPrefs saves after `edit`, from a fresh file.
Bytes SavedByAddOn(const std::function<void(SpectrumPrefs&)>& edit) {
    test::TempDir dir;
    BDirectory directory(dir.Path().c_str());
    {
        // The directory was just made and holds no settings file, so `edit` works on the add-on's
        // own defaults, and the saved file differs from a default one just by what `edit` changes.
        SpectrumPrefs prefs(BEntry(&directory, kSettingsFileName));
        edit(prefs);
        prefs.Save();
    }
    // Read after the block has ended the SpectrumPrefs, so the bytes are those left once the
    // object is gone.
    return test::ReadFile(dir.Path() / kSettingsFileName);
}

// What SpectrumPrefs loads from `bytes` and saves again: the first 181 bytes.
Bytes ReloadedByAddOn(const Bytes& bytes) {
    test::TempDir dir;
    dir.WriteFile(kSettingsFileName, bytes);
    BDirectory directory(dir.Path().c_str());
    // The temporary loads the file as it is constructed, saves over it and is destroyed at the end
    // of this statement, before the file is read back.
    SpectrumPrefs(BEntry(&directory, kSettingsFileName)).Save();
    const Bytes saved = test::ReadFile(dir.Path() / kSettingsFileName);
    // An input longer than the settings can leave a tail in the file, so the result is cut to the
    // length the host's encoder is compared at. The saved file must hold at least
    // kSettingsFileSize bytes for this range to be valid.
    return Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(kSettingsFileSize));
}

Bytes Encoded(const host::Settings& settings) {
    // Copied into Bytes so that the image compares directly with a file read from disk, and gtest
    // prints both when they differ.
    const host::SettingsImage image = host::EncodeSettings(settings);
    return Bytes(image.begin(), image.end());
}

bit_color Rgba(uint8 red, uint8 green, uint8 blue, uint8 alpha) {
    // The initialiser follows the fields' order in memory, blue first: Rgba(10, 20, 30, 0) is
    // stored as 30, 20, 10, 0.
    return bit_color{blue, green, red, alpha};
}

// One value of a record's key, and the same change made to the record.
struct RecordKeyCase {
    // Without its section: the test puts "rings.", "bars." and so on in front, so one case serves
    // all four records.
    const char* key;
    const char* value;
    std::function<void(ModeSettings&)> edit;
};

// Numbers are tried at two ends, such as 1 and 72 elements. Colours come with six or eight digits
// and in either letter case: "#0A141E" is 10, 20, 30 with alpha 0, and the last pair of
// "#80c0e000" is the alpha. When one key has several cases, a test that applies them all in turn
// ends with the last one.
const std::vector<RecordKeyCase> kRecordKeyCases = {
    {"effect", "smoke", [](ModeSettings& r) { r.effect = kSmokeEffect; }},
    {"effect", "Wind", [](ModeSettings& r) { r.effect = kWindEffect; }},
    {"effect", "fire", [](ModeSettings& r) { r.effect = kFireEffect; }},
    {"effects", "off", [](ModeSettings& r) { r.effectsOn = 0; }},
    {"elements", "1", [](ModeSettings& r) { r.elements = 1; }},
    {"elements", "72", [](ModeSettings& r) { r.elements = 72; }},
    {"peak-offset", "0", [](ModeSettings& r) { r.peakOffset = 0; }},
    {"peak-offset", "10", [](ModeSettings& r) { r.peakOffset = 10; }},
    {"peak-hang-ms", "0", [](ModeSettings& r) { r.peakHangMs = 0; }},
    {"peak-hang-ms", "1000", [](ModeSettings& r) { r.peakHangMs = 1000; }},
    {"peak-falloff", "0", [](ModeSettings& r) { r.peakFalloff = 0; }},
    {"peak-falloff", "10", [](ModeSettings& r) { r.peakFalloff = 10; }},
    {"low-color", "#0A141E", [](ModeSettings& r) { r.lowColor = Rgba(10, 20, 30, 0); }},
    {"high-color", "#fe0102", [](ModeSettings& r) { r.highColor = Rgba(254, 1, 2, 0); }},
    {"peak-low-color", "#00000000", [](ModeSettings& r) { r.peakLowColor = Rgba(0, 0, 0, 0); }},
    {"peak-high-color", "#80c0e000", [](ModeSettings& r) { r.peakHighColor = Rgba(128, 192, 224, 0); }},
    {"peaks", "on", [](ModeSettings& r) { r.showPeaks = 1; }},
    {"peaks", "off", [](ModeSettings& r) { r.showPeaks = 0; }},
    {"spectrum", "off", [](ModeSettings& r) { r.showSpectrum = 0; }},
};

// In the order of SpectrumPrefs::modes, since one index picks both the section's name and the
// record to edit.
const char* const kSections[] = {"rings", "bars", "flames", "wave"};

// Takes the whole SpectrumPrefs, because these keys lie outside the four mode records.
struct GeneralKeyCase {
    const char* assignment;
    std::function<void(SpectrumPrefs&)> edit;
};

// The test that changes every key at once picks cases 1, 3 and 4 by index, so a new case belongs
// at the end or those indexes must change too.
const std::vector<GeneralKeyCase> kGeneralKeyCases = {
    {"mode=rings",
     [](SpectrumPrefs& p) {
         // The mode and the `current` pointer are set together, so that the edited object agrees
         // with itself whichever of the two is used when it saves.
         p.currentMode = kRingsMode;
         p.current = &p.modes[0];
     }},
    {"mode=bars",
     [](SpectrumPrefs& p) {
         p.currentMode = kBarsMode;
         p.current = &p.modes[1];
     }},
    {"mode=wave",
     [](SpectrumPrefs& p) {
         p.currentMode = kWaveMode;
         p.current = &p.modes[3];
     }},
    {"display-position=-12.5, 1080", [](SpectrumPrefs& p) { p.meterPosition = BPoint(-12.5f, 1080.0f); }},
    {"preferences-position=0.1,3e4", [](SpectrumPrefs& p) { p.prefsPosition = BPoint(0.1f, 30000.0f); }},
};

// The three ways the host turns settings into a file: decoding the
// add-on's file and encoding it again, through the text, and one
// assignment applied to the defaults. Each must give the add-on's bytes.
void ExpectSameBytesEveryWay(const Bytes& addOn, const std::string& assignment) {
    // The first two ways start from this decoded record. The third does not use the add-on's bytes
    // until the final comparison.
    const host::Settings decoded = host::DecodeSettings(addOn);
    EXPECT_EQ(Encoded(decoded), addOn) << "decode and encode";

    // Starting from the defaults makes a changed key that the text leaves out show up as a
    // difference in the bytes.
    host::Settings fromText = host::DefaultSettings();
    std::string error;
    // A failed ASSERT returns from this helper alone; the caller's loop goes on to its next case.
    ASSERT_TRUE(host::ApplySettingsText(host::FormatSettingsText(decoded), "text", &fromText, &error))
        << error;
    EXPECT_EQ(Encoded(fromText), addOn) << "through the text";

    // A new set of defaults, so nothing applied through the text can stand in for the assignment.
    host::Settings assigned = host::DefaultSettings();
    ASSERT_TRUE(host::ApplySetting(assignment, &assigned, &error)) << error;
    EXPECT_EQ(Encoded(assigned), addOn) << "by " << assignment;
}

TEST(HostSettingsCodec, TheDefaultsAreTheAddOnsFreshFile) {
    // The empty edit leaves the add-on's defaults as they are, which ties the host's defaults to
    // them byte for byte.
    EXPECT_EQ(Encoded(host::DefaultSettings()), SavedByAddOn([](SpectrumPrefs&) {}));
}

TEST(HostSettingsCodec, EveryRecordKeyGivesTheAddOnsBytes) {
    for (int mode = 0; mode < 4; ++mode)
        for (const RecordKeyCase& c : kRecordKeyCases) {
            // For mode 1 and the case "elements", "72" this gives "bars.elements=72", while the
            // edit sets modes[1].elements to 72.
            const std::string assignment = std::string(kSections[mode]) + "." + c.key + "=" + c.value;
            SCOPED_TRACE(assignment);
            ExpectSameBytesEveryWay(SavedByAddOn([&](SpectrumPrefs& p) { c.edit(p.modes[mode]); }),
                                    assignment);
        }
}

TEST(HostSettingsCodec, EveryGeneralKeyGivesTheAddOnsBytes) {
    for (const GeneralKeyCase& c : kGeneralKeyCases) {
        SCOPED_TRACE(c.assignment);
        ExpectSameBytesEveryWay(SavedByAddOn(c.edit), c.assignment);
    }
}

TEST(HostSettingsCodec, EveryKeyChangedAtOnceRoundTripsThroughTheText) {
    // One mode case is enough, as a second would overwrite it. Each record goes through every case
    // in order, so it ends with the fire effect, 72 elements and both peaks and spectrum off.
    const Bytes addOn = SavedByAddOn([](SpectrumPrefs& p) {
        kGeneralKeyCases[1].edit(p);
        kGeneralKeyCases[3].edit(p);
        kGeneralKeyCases[4].edit(p);
        for (ModeSettings& record : p.modes)
            for (const RecordKeyCase& c : kRecordKeyCases) c.edit(record);
    });
    host::Settings settings = host::DefaultSettings();
    std::string error;
    const std::string text = host::FormatSettingsText(host::DecodeSettings(addOn));
    ASSERT_TRUE(host::ApplySettingsText(text, "text", &settings, &error)) << error;
    EXPECT_EQ(Encoded(settings), addOn);
    // Formatting the settings read from the text must give the same text again, so a save and load
    // cycle does not alter it.
    EXPECT_EQ(host::FormatSettingsText(settings), text);
}

TEST(HostSettingsCodec, LoadsEveryFileAsTheAddOnDoes) {
    const char* const fixtures[] = {"settings-mode-7.bin",   "settings-short-61.bin",
                                    "settings-short-34.bin", "settings-long-190.bin",
                                    "settings-marker-B.bin", "settings-out-of-range.bin"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const Bytes file = test::ReadFixture(name);
        // Compares what is made of a damaged file, not whether it is refused: both sides must
        // arrive at the same complete settings.
        EXPECT_EQ(Encoded(host::DecodeSettings(file)), ReloadedByAddOn(file));
    }
    // The shortest inputs: no bytes at all, then the marker byte with nothing after it.
    EXPECT_EQ(Encoded(host::DecodeSettings(Bytes{})), ReloadedByAddOn(Bytes{}));
    EXPECT_EQ(Encoded(host::DecodeSettings(Bytes{'A'})), ReloadedByAddOn(Bytes{'A'}));
}

TEST(HostSettingsCodec, TheTextNamesThePreferencesWindowsControls) {
    const std::string text = host::FormatSettingsText(host::DefaultSettings());
    const char* const labels[] = {
        CIRCLE_MODE_LABEL, BAR_MODE_LABEL,       FLAME_MODE_LABEL,     WAVE_MODE_LABEL, SMOKE_LABEL,
        WIND_LABEL,        FIRE_LABEL,           PEAKS_LABEL,          BARS_LABEL,      BLUR_LABEL,
        WIDTH_LABEL,       OFFSET_LABEL,         HANG_LABEL,           FALL_LABEL,      LOW_COLOR_LABEL,
        HIGH_COLOR_LABEL,  PEAK_LOW_COLOR_LABEL, PEAK_HIGH_COLOR_LABEL};
    for (const char* label : labels) {
        std::string name = label;
        // Some labels are padded with spaces for the window's layout. The front is trimmed first,
        // so the index found for the end belongs to the shortened string: "Dry Brush " has its
        // last letter at 8 and is cut from 9.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_NE(text.find(name), std::string::npos) << "no comment names \"" << name << "\"";
    }
}

}  // namespace
