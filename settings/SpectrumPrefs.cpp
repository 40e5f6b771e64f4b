#include "settings/SpectrumPrefs.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <new>

#include "settings/SpectrumPrefsWin.h"

namespace {

constexpr uint8 kMarker = 'A';
constexpr size_t kRecordSize = 40;
constexpr size_t kRecordsOffset = 21;

using Image = std::array<uint8, kSettingsFileSize>;

// The records are stored in their in-memory layout, field by field.
static_assert(sizeof(ModeSettings) == kRecordSize);
static_assert(offsetof(ModeSettings, lowColor) == 20 && offsetof(ModeSettings, showPeaks) == 36 &&
              offsetof(ModeSettings, reserved) == 39);
static_assert(kRecordsOffset + 4 * kRecordSize == kSettingsFileSize);

// Writes values one after another, little-endian, from `at` on.
class ImageWriter {
public:
    explicit ImageWriter(uint8* at) : at_(at) {}
    void Byte(const uint8& value) { *at_++ = value; }
    void Word(uint32 value) {
        for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8>(value >> shift));
    }
    void Int32(const int32& value) { Word(static_cast<uint32>(value)); }
    void Float(const float& value) { Word(std::bit_cast<uint32>(value)); }

private:
    uint8* at_;
};

// Reads values one after another, little-endian, from `at` on.
class ImageReader {
public:
    explicit ImageReader(const uint8* at) : at_(at) {}
    void Byte(uint8& value) { value = *at_++; }
    uint32 Word() {
        uint32 value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32>(*at_++) << shift;
        return value;
    }
    void Int32(int32& value) { value = static_cast<int32>(Word()); }
    void Float(float& value) { value = std::bit_cast<float>(Word()); }

private:
    const uint8* at_;
};

template <typename Codec, typename Color>
void VisitColor(Codec& codec, Color& color) {
    codec.Byte(color.blue);
    codec.Byte(color.green);
    codec.Byte(color.red);
    codec.Byte(color.alpha);
}

template <typename Codec, typename Record>
void VisitRecord(Codec& codec, Record& record) {
    codec.Int32(record.effect);
    codec.Int32(record.elements);
    codec.Int32(record.peakOffset);
    codec.Int32(record.peakHangMs);
    codec.Int32(record.peakFalloff);
    VisitColor(codec, record.lowColor);
    VisitColor(codec, record.highColor);
    VisitColor(codec, record.peakLowColor);
    VisitColor(codec, record.peakHighColor);
    codec.Byte(record.showPeaks);
    codec.Byte(record.showSpectrum);
    codec.Byte(record.effectsOn);
    codec.Byte(record.reserved);
}

// Every field after the marker, in file order; one list for both directions.
template <typename Codec, typename Prefs>
void VisitFields(Codec& codec, Prefs& prefs) {
    codec.Float(prefs.meterPosition.x);
    codec.Float(prefs.meterPosition.y);
    codec.Float(prefs.prefsPosition.x);
    codec.Float(prefs.prefsPosition.y);
    codec.Int32(prefs.currentMode);
    for (auto& record : prefs.modes) VisitRecord(codec, record);
}

Image Encode(const SpectrumPrefs& prefs) {
    Image image{};
    image[0] = kMarker;
    ImageWriter writer(image.data() + 1);
    VisitFields(writer, prefs);
    return image;
}

void Decode(const Image& image, SpectrumPrefs& prefs) {
    ImageReader reader(image.data() + 1);
    VisitFields(reader, prefs);
    prefs.current = &prefs.modes[SpectrumPrefs::RecordIndex(prefs.currentMode)];
}

// Takes whatever part of the image the file holds after a valid marker: the
// bytes the file lacks keep the values they had, so a short file replaces
// only its leading fields, a field cut in the middle only its leading bytes.
void Load(SpectrumPrefs& prefs) {
    uint8 marker = 0;
    if (prefs.file.Read(&marker, 1) != 1 || marker != kMarker) return;
    Image image = Encode(prefs);
    prefs.file.Read(image.data() + 1, image.size() - 1);
    Decode(image, prefs);
}

constexpr bit_color Rgb(uint8 red, uint8 green, uint8 blue) {
    return bit_color{blue, green, red, 0};
}

struct RecordDefaults {
    int32 effect;
    bit_color lowColor;
    bit_color highColor;
    bit_color peakLowColor;
    bit_color peakHighColor;
    uint8 showPeaks;
};

constexpr bit_color kWhite = Rgb(255, 255, 255);
constexpr RecordDefaults kRecordDefaults[4] = {
    {kWindEffect, Rgb(255, 0, 0), Rgb(255, 255, 0), kWhite, kWhite, 1},
    {kSmokeEffect, Rgb(255, 0, 0), Rgb(255, 255, 0), kWhite, Rgb(0, 255, 0), 1},
    {kFireEffect, Rgb(255, 168, 0), Rgb(175, 50, 0), kWhite, kWhite, 0},
    {kFireEffect, Rgb(255, 128, 0), Rgb(174, 255, 142), kWhite, kWhite, 0},
};

// Sets every field but the reserved byte.
void ApplyDefaults(const RecordDefaults& defaults, ModeSettings& record) {
    record.effect = defaults.effect;
    record.elements = 67;
    record.peakOffset = 5;
    record.peakHangMs = 500;
    record.peakFalloff = 4;
    record.lowColor = defaults.lowColor;
    record.highColor = defaults.highColor;
    record.peakLowColor = defaults.peakLowColor;
    record.peakHighColor = defaults.peakHighColor;
    record.showPeaks = defaults.showPeaks;
    record.showSpectrum = 1;
    record.effectsOn = 1;
}

}  // namespace

SpectrumPrefs::SpectrumPrefs(BEntry entry) {
    BAutolock<BLocker> hold(&lock);
    SetDefaults();
    if (file.SetTo(&entry, B_READ_WRITE | B_CREATE_FILE) != B_OK) return;
    Load(*this);
}

SpectrumPrefs::~SpectrumPrefs() {
    SpectrumPrefsWindow* open = nullptr;
    {
        BAutolock<BLocker> hold(&lock);
        if (windowShown) open = window;
    }
    // The window's handlers take `lock` inside the window's lock, so the
    // window is locked with `lock` free. A window that closed meanwhile
    // fails the Lock.
    if (open && open->Lock()) open->Quit();
}

void SpectrumPrefs::SetDefaults() {
    BAutolock<BLocker> hold(&lock);
    meterPosition = BPoint(50.0f, 50.0f);
    prefsPosition = BPoint(100.0f, 100.0f);
    currentMode = kFlamesMode;
    current = &modes[kFlamesMode];
    for (int32 mode = 0; mode < 4; mode++) ApplyDefaults(kRecordDefaults[mode], modes[mode]);
}

void SpectrumPrefs::Save() {
    BAutolock<BLocker> hold(&lock);
    if (!file.IsWritable()) return;
    const Image image = Encode(*this);
    // Failures are not reported: the settings in memory stay as they are.
    file.Seek(0, SEEK_SET);
    file.Write(image.data(), image.size());
}

void SpectrumPrefs::ShowWindow() {
    BRect frame;
    {
        BAutolock<BLocker> hold(&lock);
        if (windowShown) return;
        // Claimed at once, so a second caller meanwhile opens nothing.
        windowShown = true;
        frame = BRect(prefsPosition, prefsPosition);
    }
    // The window sizes itself to its panel; it loads the controls under its
    // own lock, so `lock` is not held while it is made.
    SpectrumPrefsWindow* created = new (std::nothrow) SpectrumPrefsWindow(frame, *this);
    if (!created) {
        {
            BAutolock<BLocker> hold(&lock);
            windowShown = false;
        }
        ShowAllocationAlert("preferences");
        return;
    }
    {
        BAutolock<BLocker> hold(&lock);
        window = created;
    }
    created->Show();
}
