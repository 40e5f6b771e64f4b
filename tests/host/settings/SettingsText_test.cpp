/*
 * Checks the text form of the settings in both directions: formatting decoded preferences as text,
 * and applying a text, a single assignment or a preset file to a Settings value. A refusal must
 * name the place and key at fault and leave the settings as they were. To test that, settings are
 * turned back into their stored bytes and compared whole, so a change to a stored field that no
 * test names is noticed too.
 */
#include "host/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/settings/SettingsStore.h"
#include "tests/support/TempDir.h"

namespace {

// Comparing the encoded image covers every stored field at once, reserved ones included, without
// listing them in each test.
test::Bytes Encoded(const host::Settings& settings) {
    const host::SettingsImage image = host::EncodeSettings(settings);
    return test::Bytes(image.begin(), image.end());
}

// The number of the first line of `text` that starts with `start`.
size_t LineOf(const std::string& text, const std::string& start) {
    // Counts from 1, as the error messages do, which leaves 0 free for no match. The text is to
    // end in a newline. In "a\nb\n" the line starting with b is found at offset 2, as number 2.
    size_t number = 1;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++number)
        if (text.compare(at, start.size(), start) == 0) return number;
    return 0;
}

TEST(SettingsText, ValuesWithoutANameShowAsNumbersAndAreRefusedWhereTheyStand) {
    struct Case {
        const char* fixture;
        const char* shown;  // the first value without a name, as the text shows it
        const char* key;
    };
    const Case cases[] = {
        {"settings-mode-7.bin", "mode = 7", "mode"},
        {"settings-out-of-range.bin", "mode = -1", "mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The stored bytes are decoded without being refused and shown as plain numbers, so a
        // damaged file can still be displayed. Only applying that text again fails.
        const std::string text = host::FormatSettingsText(host::DecodeSettings(test::ReadFixture(c.fixture)));
        const size_t line = LineOf(text, c.shown);
        ASSERT_NE(line, 0u) << text;
        host::Settings settings = host::DefaultSettings();
        std::string error;
        EXPECT_FALSE(host::ApplySettingsText(text, "f", &settings, &error));
        // rfind with position 0 matches only at the start, so this is a prefix test: the line
        // found above must be the one reported, followed by the key.
        EXPECT_EQ(error.rfind("f:" + std::to_string(line) + ": " + c.key + ": ", 0), 0u) << error;
        EXPECT_EQ(Encoded(settings), Encoded(host::DefaultSettings())) << "nothing applied";
    }
    // Every other field of the damaged file, once the display mode reads.
    const std::string damaged =
        host::FormatSettingsText(host::DecodeSettings(test::ReadFixture("settings-out-of-range.bin")));
    for (const char* shown : {"effect = 99", "elements = 0", "peak-offset = -3", "peaks = 2",
                              "spectrum = 255", "display-position = nan, -1e+30", "low-color = #01020304"})
        EXPECT_NE(damaged.find(shown), std::string::npos) << shown << " in\n" << damaged;
}

TEST(SettingsText, RefusesWhatDoesNotReadWithTheLineAndTheKey) {
    struct Case {
        const char* text;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {"[bars]\nelements = 73\n",
         "f:2: bars.elements: '73' is out of the range the preferences window allows, 1 to 72"},
        {"wave.peak-hang-ms = -1", "f:1: wave.peak-hang-ms: '-1' is out of the range"},
        {"[rings]\npeak-falloff = 4.5", "f:2: rings.peak-falloff: '4.5' is not a whole number (0 to 10)"},
        {"[flames]\neffect = 2", "f:2: flames.effect: '2' is not an effect"},
        {"mode = 3", "f:1: mode: '3' is not a display mode"},
        {"[wave]\npeaks = yes", "f:2: wave.peaks: 'yes' is neither on nor off"},
        {"\n\nbars.low-color = #12345", "f:3: bars.low-color: '#12345' is not a colour"},
        {"bars.low-color = ff0000", "f:1: bars.low-color: 'ff0000' is not a colour"},
        {"display-position = 1, inf", "f:1: display-position: '1, inf' is not a position"},
        {"display-position = 1", "f:1: display-position: '1' is not a position"},
        {"preferences-position = 1e9, 0", "f:1: preferences-position: '1e9, 0' is off every screen"},
        {"peak-offset = 1", "f:1: peak-offset: no such key"},
        {"[bars]\nbars.effect = wind", "f:2: bars.bars.effect: no such key"},
        {"[drums]", "f:1: '[drums]' is not a section"},
        {"[bars] wave", "f:1: '[bars] wave' is not a section"},
        {"mode bars", "f:1: expected KEY = VALUE or [SECTION]"},
        {"mode = bars\n# again\nmode = wave", "f:3: mode: given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::Settings settings = host::DefaultSettings();
        std::string error;
        EXPECT_FALSE(host::ApplySettingsText(c.text, "f", &settings, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // Nothing is applied in part: in the last case the first line is valid by itself, yet the
        // settings must still encode as the defaults.
        EXPECT_EQ(Encoded(settings), Encoded(host::DefaultSettings()));
    }
}

TEST(SettingsText, TakesTheKeysItNamesAndLeavesTheOthers) {
    // The values set here differ from the defaults in fields the text does not name, elements and
    // reserved, so losing them would show. The mode starts at 0 so that the text has to change it.
    host::Settings saved = host::DefaultSettings();
    saved.mode = 0;
    saved.modes[1].elements = 12;
    saved.modes[3].reserved = 0x5A;
    // Mixes the forms that must be accepted: a byte order mark, both line endings, names in any
    // case, spaces or none around the equals sign, and comments after values and sections. A #
    // that starts a colour must not be taken for a comment.
    const std::string text =
        "\xEF\xBB\xBF# a look, saved by an editor that marks UTF-8\r\n"
        "  mode=BARS   # Tall Pines\r\n"
        "wave.effect = Smoke\n"
        "[bars]\t# Tall Pines\n"
        "low-color = #FF8000 # no alpha: the default's\n"
        "high-color=#01020304\n";
    host::Settings expected = saved;
    expected.mode = 1;
    expected.modes[3].effect = 0;
    // Colours are stored blue, green, red and then a fourth byte, so #FF8000 becomes 00 80 FF.
    // With six digits the fourth byte keeps its value, here 0; the eight digits of #01020304 set
    // it to 04.
    expected.modes[1].lowColor = {0x00, 0x80, 0xFF, 0};
    expected.modes[1].highColor = {0x03, 0x02, 0x01, 0x04};
    std::string error;
    ASSERT_TRUE(host::ApplySettingsText(text, "f", &saved, &error)) << error;
    EXPECT_EQ(Encoded(saved), Encoded(expected));
}

// A single assignment has no file or line, so its message starts with the key, or with the whole
// text in quotes when there is no equals sign to split at. One Settings value passes through all
// three refusals and must come out unchanged.
TEST(SettingsText, OneAssignmentNamesItsKeyWhenRefused) {
    host::Settings settings = host::DefaultSettings();
    std::string error;
    EXPECT_FALSE(host::ApplySetting("bars.elements", &settings, &error));
    EXPECT_EQ(error, "'bars.elements': expected KEY=VALUE");
    EXPECT_FALSE(host::ApplySetting("bars.elements=0", &settings, &error));
    EXPECT_EQ(error, "bars.elements: '0' is out of the range the preferences window allows, 1 to 72");
    EXPECT_FALSE(host::ApplySetting("drums.effect=wind", &settings, &error));
    EXPECT_EQ(error, "drums.effect: no such key");
    EXPECT_EQ(Encoded(settings), Encoded(host::DefaultSettings()));
}

TEST(SettingsText, EveryPresetReadsAndChoosesItsLook) {
    size_t presets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PYREWICK_SOURCE_DIR "/presets")) {
        SCOPED_TRACE(entry.path().filename().string());
        host::Settings settings = host::DefaultSettings();
        std::string error;
        EXPECT_TRUE(host::ApplySettingsFile(entry.path().string(), &settings, &error)) << error;
        // A preset that reads without error but changes nothing would not be a look.
        EXPECT_NE(Encoded(settings), Encoded(host::DefaultSettings()));
        // Counted because the loop passes without checking anything when the directory is empty.
        ++presets;
    }
    EXPECT_GT(presets, 0u) << "no looks in presets/";
}

}  // namespace
