/*
 * Turns settings into their fixed-size byte image and back. Encoding and decoding both run
 * InFileOrder, with an ImagePutter or an ImageTaker as codec, so the field order is stated once
 * and the two directions cannot drift apart. Decoding starts from the encoded defaults and lays
 * the given bytes over them. Neither codec checks bounds, so each must be given a full image,
 * starting just after the marker.
 */
#include "host/settings/SettingsImage.h"

#include <algorithm>
#include <bit>

namespace host {

namespace {

constexpr uint8_t kMarker = 'A';
// One marker byte, four floats of 4 bytes and the 4-byte mode: 1 + 16 + 4 = 21.
constexpr size_t kRecordsOffset = 21;
// Five integers (20 bytes), four colours of 4 bytes (16) and four single bytes (4). With four
// modes the assertion checks 21 + 4 * 40 = 181.
constexpr size_t kRecordSize = 40;
static_assert(kRecordsOffset + kModeCount * kRecordSize == kSettingsImageSize);

// Puts values one after another, little-endian.
class ImagePutter {
public:
    explicit ImagePutter(uint8_t* at) : at_(at) {}
    void Byte(const uint8_t& value) { *at_++ = value; }
    void Int(const int32_t& value) { Word(static_cast<uint32_t>(value)); }
    void Float(const float& value) { Word(std::bit_cast<uint32_t>(value)); }

private:
    void Word(uint32_t value) {
        // The lowest byte goes first whatever the host's own byte order: 500 is 0x1F4 and becomes
        // F4 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) *at_++ = static_cast<uint8_t>(value >> shift);
    }
    uint8_t* at_;
};

// Takes values one after another, little-endian.
class ImageTaker {
public:
    explicit ImageTaker(const uint8_t* at) : at_(at) {}
    void Byte(uint8_t& value) { value = *at_++; }
    void Int(int32_t& value) { value = static_cast<int32_t>(Word()); }
    void Float(float& value) { value = std::bit_cast<float>(Word()); }

private:
    uint32_t Word() {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(*at_++) << shift;
        return value;
    }
    const uint8_t* at_;
};

// Every field after the marker, in file order: one list for both ways.
template <typename Codec, typename AnySettings>
void InFileOrder(Codec& codec, AnySettings& settings) {
    // Reordering these calls changes the format for reading and writing alike. They must move the
    // codec by exactly 180 bytes in total.
    codec.Float(settings.displayPosition.x);
    codec.Float(settings.displayPosition.y);
    codec.Float(settings.preferencesPosition.x);
    codec.Float(settings.preferencesPosition.y);
    codec.Int(settings.mode);
    for (auto& record : settings.modes) {
        for (auto* number :
             {&record.effect, &record.elements, &record.peakOffset, &record.peakHangMs, &record.peakFalloff})
            codec.Int(*number);
        for (auto* color : {&record.lowColor, &record.highColor, &record.peakLowColor, &record.peakHighColor})
            for (auto* byte : {&color->blue, &color->green, &color->red, &color->alpha}) codec.Byte(*byte);
        for (auto* byte : {&record.showPeaks, &record.showSpectrum, &record.effectsOn, &record.reserved})
            codec.Byte(*byte);
    }
}

constexpr SettingsColor Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    // The members are declared blue first, so the arguments are turned round here. Alpha is 0 in
    // every default colour.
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
    // The position in this array is the display mode's number, so the third record belongs to mode
    // 2, selected above.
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
    image[0] = kMarker;
    ImagePutter putter(image.data() + 1);
    InFileOrder(putter, settings);
    return image;
}

Settings DecodeSettings(std::span<const uint8_t> bytes) {
    Settings settings = DefaultSettings();
    if (bytes.empty() || bytes[0] != kMarker) return settings;
    // The defaults fill whatever a short file lacks. With 22 bytes, the positions and the mode
    // come from the file, and so does the low byte of the first record's effect; its other three
    // bytes stay default.
    SettingsImage image = EncodeSettings(settings);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    ImageTaker taker(image.data() + 1);
    InFileOrder(taker, settings);
    return settings;
}

}  // namespace host
