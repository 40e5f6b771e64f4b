#include "host/settings/SettingsImage.h"

#include <algorithm>
#include <bit>

namespace host {

namespace {

constexpr uint8_t kMarker = 'A';
constexpr size_t kRecordsOffset = 21;
constexpr size_t kRecordSize = 40;
static_assert(kRecordsOffset + kModeCount * kRecordSize == kSettingsImageSize);

// Puts values one after another, little-endian.
class ImagePutter {
public:
    explicit ImagePutter(uint8_t* at) : at_(at) {}
    void Byte(uint8_t value) { *at_++ = value; }
    void Word(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(value >> shift));
    }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
    void Float(float value) { Word(std::bit_cast<uint32_t>(value)); }
    void Color(const SettingsColor& color) {
        Byte(color.blue);
        Byte(color.green);
        Byte(color.red);
        Byte(color.alpha);
    }

private:
    uint8_t* at_;
};

// Takes values one after another, little-endian.
class ImageTaker {
public:
    explicit ImageTaker(const uint8_t* at) : at_(at) {}
    uint8_t Byte() { return *at_++; }
    uint32_t Word() {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(Byte()) << shift;
        return value;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    float Float() { return std::bit_cast<float>(Word()); }
    SettingsColor Color() {
        SettingsColor color;
        color.blue = Byte();
        color.green = Byte();
        color.red = Byte();
        color.alpha = Byte();
        return color;
    }

private:
    const uint8_t* at_;
};

constexpr SettingsColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return SettingsColor{blue, green, red, 0};
}

ModeRecord DefaultRecord(int32_t effect, SettingsColor low, SettingsColor high, SettingsColor peakHigh,
                         uint8_t showPeaks) {
    ModeRecord record;
    record.effect = effect;
    record.elements = 67;
    record.peakOffset = 5;
    record.peakHangMs = 500;
    record.peakFalloff = 4;
    record.lowColor = low;
    record.highColor = high;
    record.peakLowColor = Rgb(255, 255, 255);
    record.peakHighColor = peakHigh;
    record.showPeaks = showPeaks;
    record.showSpectrum = 1;
    record.effectsOn = 1;
    return record;
}

}  // namespace

Settings DefaultSettings() {
    constexpr SettingsColor kWhite = Rgb(255, 255, 255);
    Settings settings;
    settings.displayPosition = {50.0f, 50.0f};
    settings.preferencesPosition = {100.0f, 100.0f};
    settings.mode = 2;
    settings.modes = {
        DefaultRecord(1, Rgb(255, 0, 0), Rgb(255, 255, 0), kWhite, 1),
        DefaultRecord(0, Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(0, 255, 0), 1),
        DefaultRecord(2, Rgb(255, 168, 0), Rgb(175, 50, 0), kWhite, 0),
        DefaultRecord(2, Rgb(255, 128, 0), Rgb(174, 255, 142), kWhite, 0),
    };
    return settings;
}

SettingsImage EncodeSettings(const Settings& settings) {
    SettingsImage image{};
    ImagePutter put(image.data());
    put.Byte(kMarker);
    put.Float(settings.displayPosition.x);
    put.Float(settings.displayPosition.y);
    put.Float(settings.preferencesPosition.x);
    put.Float(settings.preferencesPosition.y);
    put.Int(settings.mode);
    for (const ModeRecord& record : settings.modes) {
        put.Int(record.effect);
        put.Int(record.elements);
        put.Int(record.peakOffset);
        put.Int(record.peakHangMs);
        put.Int(record.peakFalloff);
        put.Color(record.lowColor);
        put.Color(record.highColor);
        put.Color(record.peakLowColor);
        put.Color(record.peakHighColor);
        put.Byte(record.showPeaks);
        put.Byte(record.showSpectrum);
        put.Byte(record.effectsOn);
        put.Byte(record.reserved);
    }
    return image;
}

Settings DecodeSettings(std::span<const uint8_t> bytes) {
    Settings settings = DefaultSettings();
    if (bytes.empty() || bytes[0] != kMarker) return settings;
    SettingsImage image = EncodeSettings(settings);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    ImageTaker take(image.data() + 1);
    settings.displayPosition.x = take.Float();
    settings.displayPosition.y = take.Float();
    settings.preferencesPosition.x = take.Float();
    settings.preferencesPosition.y = take.Float();
    settings.mode = take.Int();
    for (ModeRecord& record : settings.modes) {
        record.effect = take.Int();
        record.elements = take.Int();
        record.peakOffset = take.Int();
        record.peakHangMs = take.Int();
        record.peakFalloff = take.Int();
        record.lowColor = take.Color();
        record.highColor = take.Color();
        record.peakLowColor = take.Color();
        record.peakHighColor = take.Color();
        record.showPeaks = take.Byte();
        record.showSpectrum = take.Byte();
        record.effectsOn = take.Byte();
        record.reserved = take.Byte();
    }
    return settings;
}

}  // namespace host
