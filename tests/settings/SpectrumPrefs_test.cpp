/*
 * Checks how the settings object fills itself from its file, falls back to defaults and writes
 * itself back. A typical test installs bytes in a temporary directory, builds the settings on
 * them, saves, and compares the stored bytes with an expected image. One table of defaults feeds
 * both that byte image and the expected records in memory, so the file layout and the loaded
 * fields are held to the same values. The last tests put obstacles where the file should be and
 * require that the directory tree stays unchanged.
 */
#include "settings/SpectrumPrefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/storage/Directory.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using test::Bytes;

namespace {

struct Rgb {
    uint8 red, green, blue;
};

// The defaults of each record, as the settings' documentation lists them.
struct DefaultRow {
    // A row holds only what differs between the records. The shared values, such as 67 elements
    // and a hang of 500, are written out in both DefaultImage and DefaultRecord and must be
    // changed in both.
    int32 effect;
    Rgb low, high, peakLow, peakHigh;
    uint8 showPeaks;
};
constexpr Rgb kWhite = {255, 255, 255};
const DefaultRow kDefaultRows[4] = {
    {1, {255, 0, 0}, {255, 255, 0}, kWhite, kWhite, 1},
    {0, {255, 0, 0}, {255, 255, 0}, kWhite, {0, 255, 0}, 1},
    {2, {255, 168, 0}, {175, 50, 0}, kWhite, kWhite, 0},
    {2, {255, 128, 0}, {174, 255, 142}, kWhite, kWhite, 0},
};
// The reserved byte is the last of a record's 40: five 4-byte numbers, four 4-byte colours and
// three flags come before it.
constexpr size_t kReservedByte = 39;

size_t RecordOffset(int index) {
    // The 21 bytes ahead of the records are the marker (1), two points of two floats (16) and the
    // mode (4). Record 3 starts at 21 + 120 = 141 and ends the image at 181.
    return 21 + 40 * static_cast<size_t>(index);
}

// Appends little-endian values to a byte image.
class ImageBuilder {
public:
    ImageBuilder& Byte(uint8 value) {
        bytes_.push_back(value);
        return *this;
    }
    ImageBuilder& Word(uint32 value) {
        // The low byte goes first whatever the host's byte order: 500 is 0x1F4 and is appended as
        // F4 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8>(value >> shift));
        return *this;
    }
    // The file stores blue, green, red and then alpha, the reverse of the order in which Rgb lists
    // its channels.
    ImageBuilder& Color(Rgb color) { return Byte(color.blue).Byte(color.green).Byte(color.red).Byte(0); }
    // The bytes are moved out, so call this once, as the last step.
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// The 181-byte image of the defaults, built from the table above.
Bytes DefaultImage() {
    constexpr uint32 k50 = 0x42480000;   // 50.0f
    constexpr uint32 k100 = 0x42C80000;  // 100.0f
    ImageBuilder image;
    // The positions are written as the bit patterns of their floats, which keeps the expected
    // image independent of how the settings code converts them. The final word, 2, selects the
    // third record.
    image.Byte('A').Word(k50).Word(k50).Word(k100).Word(k100).Word(2);
    for (const DefaultRow& row : kDefaultRows) {
        image.Word(static_cast<uint32>(row.effect)).Word(67).Word(5).Word(500).Word(4);
        image.Color(row.low).Color(row.high).Color(row.peakLow).Color(row.peakHigh);
        image.Byte(row.showPeaks).Byte(1).Byte(1).Byte(0);
    }
    return image.Take();
}

bit_color ColorOf(Rgb rgb, uint8 alpha = 0) {
    return bit_color{.blue = rgb.blue, .green = rgb.green, .red = rgb.red, .alpha = alpha};
}

// The reserved byte is a parameter because resetting to the defaults leaves it alone, so its
// expected value depends on what was loaded before.
ModeSettings DefaultRecord(int index, uint8 reserved = 0) {
    const DefaultRow& row = kDefaultRows[index];
    return ModeSettings{.effect = row.effect,
                        .elements = 67,
                        .peakOffset = 5,
                        .peakHangMs = 500,
                        .peakFalloff = 4,
                        .lowColor = ColorOf(row.low),
                        .highColor = ColorOf(row.high),
                        .peakLowColor = ColorOf(row.peakLow),
                        .peakHighColor = ColorOf(row.peakHigh),
                        .showPeaks = row.showPeaks,
                        .showSpectrum = 1,
                        .effectsOn = 1,
                        .reserved = reserved};
}

// Record `index` of settings-mode-7.bin, where every field differs from its
// default (see scripts/make_settings_fixtures.py).
ModeSettings ChangedRecord(int index) {
    const auto color = [index](int c) {
        // Within a record the colours step by 3 and the records by 16, so no channel value repeats
        // and a swapped colour or channel is noticed. Record 2, colour 3 has base 41 and gives
        // (42, 43, 44) with alpha 0x12.
        const int base = 16 * index + 3 * c;
        return ColorOf(
            {static_cast<uint8>(base + 1), static_cast<uint8>(base + 2), static_cast<uint8>(base + 3)},
            static_cast<uint8>(0x10 + index));
    };
    const int32 effects[4] = {0, 2, 1, 0};
    const uint8 showPeaks[4] = {0, 0, 1, 1};
    return ModeSettings{.effect = effects[index],
                        .elements = 10 + index,
                        .peakOffset = index,
                        .peakHangMs = 100 * (index + 1),
                        .peakFalloff = 6 + index,
                        .lowColor = color(0),
                        .highColor = color(1),
                        .peakLowColor = color(2),
                        .peakHighColor = color(3),
                        .showPeaks = showPeaks[index],
                        .showSpectrum = 0,
                        .effectsOn = 0,
                        .reserved = static_cast<uint8>(0xA0 + index)};
}

// Every field of a record, in order, so that a mismatch prints them all.
std::vector<int64> Fields(const ModeSettings& record) {
    // Widening to 64 bits makes the byte fields print as numbers instead of characters and keeps
    // negative values such as -3.
    std::vector<int64> fields = {record.effect, record.elements, record.peakOffset, record.peakHangMs,
                                 record.peakFalloff};
    for (const bit_color& c :
         {record.lowColor, record.highColor, record.peakLowColor, record.peakHighColor}) {
        fields.insert(fields.end(), {c.red, c.green, c.blue, c.alpha});
    }
    fields.insert(fields.end(), {record.showPeaks, record.showSpectrum, record.effectsOn, record.reserved});
    return fields;
}

void ExpectDefaults(const SpectrumPrefs& prefs) {
    EXPECT_EQ(prefs.meterPosition, BPoint(50.0f, 50.0f));
    EXPECT_EQ(prefs.prefsPosition, BPoint(100.0f, 100.0f));
    EXPECT_EQ(prefs.currentMode, 2);
    // The pointer is compared as well as the mode number, since the selected record is held
    // separately and could disagree with it.
    EXPECT_EQ(prefs.current, &prefs.modes[2]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Fields(prefs.modes[i]), Fields(DefaultRecord(i))) << "record " << i;
    EXPECT_EQ(prefs.window, nullptr);
    EXPECT_FALSE(prefs.windowShown);
}

Bytes Concat(Bytes head, const Bytes& tail, size_t from) {
    // `from` must not exceed the size of `tail`, or the range is invalid. The bytes of `tail`
    // before `from` are dropped, whatever the length of `head`.
    head.insert(head.end(), tail.begin() + static_cast<std::ptrdiff_t>(from), tail.end());
    return head;
}

// Builds the settings as the plug-in does: on an entry in `directory` that
// does not follow links.
std::unique_ptr<SpectrumPrefs> LoadFrom(const std::string& directory) {
    const BDirectory settingsDirectory(directory.c_str());
    return std::make_unique<SpectrumPrefs>(BEntry(&settingsDirectory, kSettingsFileName));
}

class SpectrumPrefsTest : public ::testing::Test {
protected:
    fs::path SettingsPath() const { return dir.Path() / kSettingsFileName; }
    void Install(const Bytes& bytes) const { dir.WriteFile(kSettingsFileName, bytes); }
    Bytes Stored() const { return test::ReadFile(SettingsPath()); }

    std::unique_ptr<SpectrumPrefs> Load() const { return LoadFrom(dir.Path().string()); }

    test::TempDir dir;
};

TEST_F(SpectrumPrefsTest, NoFileHoldsTheDefaultsAndSavesTheirImage) {
    auto prefs = Load();
    ExpectDefaults(*prefs);
    // Building the settings already creates the file, but with no content; the image appears only
    // with the save.
    EXPECT_EQ(fs::file_size(SettingsPath()), 0u);
    prefs->Save();
    EXPECT_EQ(Stored(), DefaultImage());
    // The first object is destroyed before the second is built, so the second gets its values from
    // the saved file alone.
    prefs.reset();

    ExpectDefaults(*Load());
}

TEST_F(SpectrumPrefsTest, ReadsEveryFieldOfAFullFile) {
    Install(test::ReadFixture("settings-mode-7.bin"));
    const auto prefs = Load();
    EXPECT_EQ(prefs->meterPosition, BPoint(123.5f, -40.25f));
    EXPECT_EQ(prefs->prefsPosition, BPoint(640.0f, 480.75f));
    EXPECT_EQ(prefs->currentMode, 7);
    // Mode 7 has no record of its own and selects the last one, while the number itself is kept.
    EXPECT_EQ(prefs->current, &prefs->modes[3]);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Fields(prefs->modes[i]), Fields(ChangedRecord(i))) << "record " << i;
}

TEST_F(SpectrumPrefsTest, SaveWritesBackExactlyWhatWasRead) {
    for (const char* fixture :
         {"settings-mode-7.bin", "settings-long-190.bin", "settings-out-of-range.bin"}) {
        SCOPED_TRACE(fixture);
        const Bytes bytes = test::ReadFixture(fixture);
        Install(bytes);
        // The temporary object is gone at the end of this statement, before the file is read back.
        // For a file longer than 181 bytes, equality means that the extra tail survived.
        Load()->Save();
        EXPECT_EQ(Stored(), bytes);
    }
}

// The bytes a short file holds replace the defaults; the rest stay, even
// within a field the file cuts.
TEST_F(SpectrumPrefsTest, ShortFileSuppliesOnlyItsLeadingBytes) {
    const Bytes defaults = DefaultImage();
    // The lengths cover three kinds of cut: after the marker, inside a field, and at 61 = 21 + 40,
    // exactly after the first record.
    for (const Bytes& bytes : {Bytes{'A'}, test::ReadFixture("settings-short-34.bin"),
                               test::ReadFixture("settings-short-61.bin")}) {
        SCOPED_TRACE(bytes.size());
        Install(bytes);
        Load()->Save();
        EXPECT_EQ(Stored(), Concat(bytes, defaults, bytes.size()));
    }

    // Of these 34 bytes, 21 are the header and 12 hold effect, elements and offset, so a single
    // byte is left for the hang. It replaces the low byte of 500 (0x01F4), giving 0x0164, or 356.
    Install(test::ReadFixture("settings-short-34.bin"));
    const auto prefs = Load();
    EXPECT_EQ(prefs->current, &prefs->modes[3]);
    EXPECT_EQ(prefs->modes[0].peakOffset, 0);
    EXPECT_EQ(prefs->modes[0].peakHangMs, 0x0164);  // low byte 0x64 from the file, 0x01 from 500
    EXPECT_EQ(prefs->modes[0].peakFalloff, 4);
}

TEST_F(SpectrumPrefsTest, ForeignMarkerKeepsTheDefaultsAndSaveKeepsTheTail) {
    const Bytes foreign = test::ReadFixture("settings-marker-B.bin");
    Install(foreign);
    const auto prefs = Load();
    ExpectDefaults(*prefs);
    prefs->Save();
    // Only the first 181 bytes are replaced, and whatever the foreign file held after them stays.
    // The fixture must therefore be at least that long.
    EXPECT_EQ(Stored(), Concat(DefaultImage(), foreign, kSettingsFileSize));
}

TEST_F(SpectrumPrefsTest, KeepsOutOfRangeValuesAsRead) {
    Install(test::ReadFixture("settings-out-of-range.bin"));
    const auto prefs = Load();
    // NaN is unequal even to itself, so an ordinary comparison of the point would fail.
    EXPECT_TRUE(std::isnan(prefs->meterPosition.x));
    EXPECT_EQ(prefs->currentMode, -1);
    EXPECT_EQ(prefs->current, &prefs->modes[3]);
    const ModeSettings& first = prefs->modes[0];
    EXPECT_EQ(first.effect, 99);
    EXPECT_EQ(first.elements, 0);
    EXPECT_EQ(first.peakOffset, -3);
    EXPECT_EQ(first.peakFalloff, -1);
    // Flags are kept as the byte that was read: 2 and 0xFF are not reduced to 1, which lets a
    // later save reproduce the file exactly.
    EXPECT_EQ(first.showPeaks, 2);
    EXPECT_EQ(first.showSpectrum, 0xFF);
    EXPECT_EQ(first.reserved, 0x55);
    EXPECT_EQ(prefs->modes[1].elements, 73);
    EXPECT_EQ(prefs->modes[2].elements, -72);
}

TEST_F(SpectrumPrefsTest, SetDefaultsLeavesTheFileAndTheReservedBytes) {
    Install(test::ReadFixture("settings-mode-7.bin"));
    const auto prefs = Load();
    prefs->SetDefaults();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Fields(prefs->modes[i]), Fields(DefaultRecord(i, static_cast<uint8>(0xA0 + i))));
    }
    ASSERT_TRUE(prefs->file.IsWritable());
    prefs->Save();
    Bytes expected = DefaultImage();
    // The patched bytes are at 60, 100, 140 and 180, the last being the final byte of the image.
    // Everything else must be back to the defaults.
    for (int i = 0; i < 4; i++) expected[RecordOffset(i) + kReservedByte] = static_cast<uint8>(0xA0 + i);
    EXPECT_EQ(Stored(), expected);
}

// Builds the settings in `directory` below `place` (in `place` itself when
// empty) and saves them: whatever stands in the way of the file, the settings
// run on the defaults and nothing below `place` is changed.
void ExpectUnusable(const test::TempDir& place, const std::string& directory = "") {
    // The inner block destroys the settings before the second look at the tree, so the comparison
    // covers building, saving and destruction alike.
    const auto before = test::DirectoryTree(place.Path());
    {
        const auto prefs = LoadFrom(directory.empty() ? place.Path().string() : place.PathOf(directory));
        ExpectDefaults(*prefs);
        EXPECT_FALSE(prefs->file.IsWritable());
        // Saving without a usable file must be harmless, so it is called even though the file has
        // just been found not writable.
        prefs->Save();
    }
    EXPECT_EQ(test::DirectoryTree(place.Path()), before);
}

TEST_F(SpectrumPrefsTest, SomethingElseInPlaceOfTheFileIsLeftAlone) {
    const Bytes saved = test::ReadFixture("settings-mode-7.bin");
    const fs::path settings = SettingsPath();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"directory", [&] { fs::create_directory(settings); }},
        {"link to a settings file",
         [&] {
             dir.WriteFile("elsewhere", saved);
             // The relative target is resolved in the link's own directory, so it names the file
             // written just above. Following the link would load that file's values and fail the
             // check for defaults.
             fs::create_symlink("elsewhere", settings);
         }},
        {"dangling link", [&] { fs::create_symlink("elsewhere", settings); }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's obstacle is removed first, be it a directory, link or fifo; a link
        // is removed without touching its target. "elsewhere" must go too, or the dangling link
        // would have a target.
        fs::remove_all(settings);
        fs::remove(dir.Path() / "elsewhere");
        c.make();
        ExpectUnusable(dir);
    }
}

TEST_F(SpectrumPrefsTest, MissingDirectoryIsNotCreated) {
    // Even the parent directory is absent here. The settings must still come up with the defaults,
    // and the save must not create the missing path.
    ExpectUnusable(dir, "absent");
}

TEST_F(SpectrumPrefsTest, ReadOnlyFileIsNeitherReadNorWritten) {
    // Root can write despite the permission bits, so the file would count as usable and the
    // expectations would not hold.
    if (test::PermissionsIgnored()) GTEST_SKIP() << "file permissions do not apply to root";
    Install(test::ReadFixture("settings-mode-7.bin"));
    // The owner may still read the file, and it holds values other than the defaults. The defaults
    // are expected all the same: a file that cannot be written is not used as a source either.
    fs::permissions(SettingsPath(), fs::perms::owner_read, fs::perm_options::replace);
    ExpectUnusable(dir);
}

}  // namespace
