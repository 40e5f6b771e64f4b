// The settings text, any bytes: refused with the line and nothing applied,
// or taken, after which its own text reads back to the same settings file.
// Input that is a 181-byte settings file goes the other way: its text, read
// back onto it, gives the same bytes whenever the text is taken.
#include <algorithm>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/settings/SettingsText.h"

namespace {

bool SameImage(const host::Settings& a, const host::Settings& b) {
    return host::EncodeSettings(a) == host::EncodeSettings(b);
}

void CheckText(const std::string& text) {
    const host::Settings defaults = host::DefaultSettings();
    host::Settings settings = defaults;
    std::string error;
    if (!host::ApplySettingsText(text, "in", &settings, &error)) {
        fuzz::Require(SameImage(settings, defaults), "a refused text changed the settings");
        fuzz::Require(error.rfind("in:", 0) == 0 && error.size() > 3 && error[3] >= '1' && error[3] <= '9',
                      "a refusal names no line");
        return;
    }
    host::Settings again = host::DefaultSettings();
    fuzz::Require(host::ApplySettingsText(host::FormatSettingsText(settings), "own", &again, &error),
                  "the text of taken settings is refused");
    fuzz::Require(SameImage(again, settings), "the text of taken settings reads back to other settings");
}

void CheckImage(const uint8_t* data, size_t size) {
    if (size != host::kSettingsImageSize || data[0] != 'A') return;
    host::SettingsImage file;
    std::copy_n(data, size, file.begin());
    const host::Settings loaded = host::DecodeSettings(file);
    fuzz::Require(host::EncodeSettings(loaded) == file, "decoding and encoding changed a settings file");
    host::Settings again = loaded;
    std::string error;
    if (!host::ApplySettingsText(host::FormatSettingsText(loaded), "own", &again, &error)) return;
    fuzz::Require(host::EncodeSettings(again) == file,
                  "a settings file's own text, read back onto it, changed it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckText(std::string(reinterpret_cast<const char*>(data), size));
    CheckImage(data, size);
    return 0;
}
