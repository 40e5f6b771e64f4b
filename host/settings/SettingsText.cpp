/*
 * Converts settings to commented text and applies text or single assignments to them. Two tables
 * of keys drive both directions: Locate finds the field behind a key, ValueText prints it and
 * StoreValue checks and stores it. TextReader handles a file line by line and turns a key inside a
 * section into SECTION.KEY, the same form a single assignment uses, so both go through Assign. The
 * two apply functions work on a copy and hand it over only when everything was accepted.
 */
#include "host/settings/SettingsText.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>

namespace host {

namespace {

// Chooses how a value is written and checked, and which pointer type is taken from a FieldRef:
// int32_t for Mode, Effect and Number, uint8_t for Switch, and the matching structs for Color and
// Position.
enum class Kind { Mode, Effect, Switch, Number, Color, Position };

enum class Field {
    Mode,
    DisplayPosition,
    PreferencesPosition,
    Effect,
    EffectsOn,
    Elements,
    PeakOffset,
    PeakHangMs,
    PeakFalloff,
    LowColor,
    HighColor,
    PeakLowColor,
    PeakHighColor,
    ShowPeaks,
    ShowSpectrum,
};

// One line of the text format. `kind` must agree with the type of the field that Locate returns
// for `field`, since std::get throws on any other pointer type. A new key therefore needs its
// table entry, its Field value and its case in Locate to match.
struct Key {
    const char* name;
    Field field;
    Kind kind;
    // What the preferences window calls it, for the comment.
    const char* comment;
    // Inclusive bounds, read for Kind::Number only.
    int32_t min = 0;
    int32_t max = 0;
};

// The index is the number stored in Settings::mode and also the position of the mode's record, so
// the order is part of the file format. The labels below follow the same order.
constexpr std::array<const char*, kModeCount> kModeNames = {"rings", "bars", "flames", "wave"};
// The mode radios' labels, without the trailing space some of them carry.
constexpr std::array<const char*, kModeCount> kModeLabels = {"Hot Embers", "Tall Pines", "Dry Brush",
                                                             "Shrubbery"};
// Indexed by the stored effect number.
constexpr std::array<const char*, 3> kEffectNames = {"smoke", "wind", "fire"};

// Keys that stand before the first section. Table order is the order in which they are written.
constexpr Key kGeneralKeys[] = {
    {"mode", Field::Mode, Kind::Mode,
     "Hot Embers = rings, Tall Pines = bars, Dry Brush = flames, Shrubbery = wave"},
    {"display-position", Field::DisplayPosition, Kind::Position, "the display window's left-top corner"},
    {"preferences-position", Field::PreferencesPosition, Kind::Position,
     "the preferences window's left-top corner"},
};

// Keys repeated in the section of each display mode. ModeRecord::reserved has no key, so applying
// text leaves it as it was.
constexpr Key kModeKeys[] = {
    {"effect", Field::Effect, Kind::Effect, "Smoke, Wind or Fire"},
    {"effects", Field::EffectsOn, Kind::Switch, "Effects (off: a cleared frame)"},
    {"elements", Field::Elements, Kind::Number, "Number of Elements, 1 to 72", 1, 72},
    {"peak-offset", Field::PeakOffset, Kind::Number, "Peak Offset, 0 to 10", 0, 10},
    {"peak-hang-ms", Field::PeakHangMs, Kind::Number, "Peak Hang Time, 0 to 1000 ms", 0, 1000},
    {"peak-falloff", Field::PeakFalloff, Kind::Number, "Peak Falloff Rate, 0 to 10", 0, 10},
    {"low-color", Field::LowColor, Kind::Color, "Low Color"},
    {"high-color", Field::HighColor, Kind::Color, "High Color"},
    {"peak-low-color", Field::PeakLowColor, Kind::Color, "Peak Low Color"},
    {"peak-high-color", Field::PeakHighColor, Kind::Color, "Peak High Color"},
    {"peaks", Field::ShowPeaks, Kind::Switch, "Peaks"},
    {"spectrum", Field::ShowSpectrum, Kind::Switch, "Spectrum"},
};

using FieldRef = std::variant<int32_t*, uint8_t*, SettingsColor*, WindowPosition*>;

// The field `field` of `settings`, in the record of display mode `mode`
// for the keys of a section.
FieldRef Locate(Field field, Settings& settings, int mode) {
    // Bound even for the general fields, so `mode` must be a valid index for them too; their
    // callers pass 0.
    ModeRecord& record = settings.modes[static_cast<size_t>(mode)];
    switch (field) {
        case Field::Mode:
            return &settings.mode;
        case Field::DisplayPosition:
            return &settings.displayPosition;
        case Field::PreferencesPosition:
            return &settings.preferencesPosition;
        case Field::Effect:
            return &record.effect;
        case Field::EffectsOn:
            return &record.effectsOn;
        case Field::Elements:
            return &record.elements;
        case Field::PeakOffset:
            return &record.peakOffset;
        case Field::PeakHangMs:
            return &record.peakHangMs;
        case Field::PeakFalloff:
            return &record.peakFalloff;
        case Field::LowColor:
            return &record.lowColor;
        case Field::HighColor:
            return &record.highColor;
        case Field::PeakLowColor:
            return &record.peakLowColor;
        case Field::PeakHighColor:
            return &record.peakHighColor;
        case Field::ShowPeaks:
            return &record.showPeaks;
        case Field::ShowSpectrum:
            return &record.showSpectrum;
    }
    // Reached only by a value outside the enumeration, as every Field has its case above.
    return &settings.mode;
}

// ---- Values to text ----

std::string NameOrNumber(std::span<const char* const> names, int32_t value) {
    // A number without a name is shown as it is: mode 2 gives "flames", mode 7 gives "7".
    // StoreValue takes names only, so such a line has to be given a name before the text can be
    // applied.
    if (value >= 0 && static_cast<size_t>(value) < names.size()) return names[static_cast<size_t>(value)];
    return std::to_string(value);
}

// The shortest text that reads back to the same float.
std::string FloatText(float value) {
    char buffer[32];
    // to_chars writes no terminating NUL, hence the end pointer below. It ignores the locale, so
    // the decimal sign is a point and cannot clash with the comma between X and Y. 50.0f becomes
    // "50".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ValueText(const Key& key, const FieldRef& ref) {
    switch (key.kind) {
        case Kind::Mode:
            return NameOrNumber(kModeNames, *std::get<int32_t*>(ref));
        case Kind::Effect:
            return NameOrNumber(kEffectNames, *std::get<int32_t*>(ref));
        case Kind::Switch: {
            const uint8_t value = *std::get<uint8_t*>(ref);
            // A switch byte above 1 is printed as its number, so a damaged value shows instead of
            // passing for "on".
            return value <= 1 ? (value ? "on" : "off") : std::to_string(value);
        }
        case Kind::Number:
            return std::to_string(*std::get<int32_t*>(ref));
        case Kind::Color: {
            const SettingsColor& color = *std::get<SettingsColor*>(ref);
            char buffer[16];
            // The text has red first although the struct has blue first. Red 255, green 168, blue
            // 0 and alpha 0 give "#ffa80000", nine characters and a NUL in the buffer of 16.
            std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", color.red, color.green, color.blue,
                          color.alpha);
            return buffer;
        }
        case Kind::Position: {
            const WindowPosition& position = *std::get<WindowPosition*>(ref);
            return FloatText(position.x) + ", " + FloatText(position.y);
        }
    }
    return {};
}

// "key = value", then the comment lined up in a column.
void AppendLine(std::string* text, const std::string& assignment, const char* comment) {
    // "mode = flames" has 13 characters and gets 21 spaces. An assignment of 34 characters or more
    // still gets one, which WithoutComment needs to recognise the comment.
    constexpr size_t kCommentColumn = 34;
    *text += assignment;
    *text += std::string(assignment.size() < kCommentColumn ? kCommentColumn - assignment.size() : 1, ' ');
    *text += "# ";
    *text += comment;
    *text += '\n';
}

// ---- Text to values ----

std::string_view Trimmed(std::string_view text) {
    // The carriage return counts as blank, so files with CRLF line ends read the same.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The value in `text`, without blanks around it and without a comment
// that follows it after a blank.
std::string_view WithoutComment(std::string_view text) {
    text = Trimmed(text);
    // The search starts at 1 because a colour itself begins with '#'. In "#ff0000 # red" the first
    // '#' is passed over and the one after the blank ends the value, leaving "#ff0000".
    for (size_t at = 1; at < text.size(); ++at)
        if (text[at] == '#' && (text[at - 1] == ' ' || text[at - 1] == '\t'))
            return Trimmed(text.substr(0, at));
    return Trimmed(text);
}

std::optional<int32_t> IndexOf(std::span<const char* const> names, std::string_view text) {
    // Case is ignored but the whole name must match: "Bars" gives 1, "bar" gives nothing. The
    // lengths are compared first because a string_view has no terminating NUL to stop at.
    for (size_t i = 0; i < names.size(); ++i)
        if (text.size() == std::string_view(names[i]).size() &&
            strncasecmp(text.data(), names[i], text.size()) == 0)
            return static_cast<int32_t>(i);
    return std::nullopt;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
    Number value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "12px" is refused, and so is empty text.
    // from_chars also takes no leading blanks and no plus sign, which is why callers trim first.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<SettingsColor> ColorOf(std::string_view text, uint8_t defaultAlpha) {
    // Tested before text[0] is read, so empty text is turned away here.
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#' || !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // Reads the two hex digits at `at`. They have been checked already, so the conversion result
    // is not looked at. "#ffa800" gives 255, 168 and 0.
    const auto byteAt = [&](size_t at) {
        uint8_t value = 0;
        std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        return value;
    };
    SettingsColor color;
    color.red = byteAt(1);
    color.green = byteAt(3);
    color.blue = byteAt(5);
    color.alpha = text.size() == 9 ? byteAt(7) : defaultAlpha;
    return color;
}

std::optional<WindowPosition> PositionOf(std::string_view text) {
    // Splits at the first comma. A second one stays in the Y part and makes it fail as a number.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = NumberOf<float>(Trimmed(text.substr(0, comma)));
    const auto y = NumberOf<float>(Trimmed(text.substr(comma + 1)));
    // from_chars accepts "inf" and "nan" for a float, so these have to be excluded separately.
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return WindowPosition{*x, *y};
}

// The desktop's coordinates (X11's are 16-bit). Within them the window's
// corners, as floats, stay a whole window's size apart; far beyond, they
// round, and the window's picture with them.
constexpr std::pair<int, int> kPositionLimits = {-32768, 32767};

bool OnSomeScreen(const WindowPosition& position) {
    const auto within = [](float value) {
        // Both ends are allowed and both are exact as floats. A NaN would fail both comparisons.
        return value >= kPositionLimits.first && value <= kPositionLimits.second;
    };
    return within(position.x) && within(position.y);
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

// Stores `text` into the field `ref` of key `key` of display mode `mode`.
// The reason it cannot, or nothing.
std::optional<std::string> StoreValue(const Key& key, int mode, std::string_view text, const FieldRef& ref) {
    // Each case parses and checks the text before it writes through `ref`, so a refused value
    // leaves the field untouched.
    switch (key.kind) {
        case Kind::Mode:
        case Kind::Effect: {
            const bool isMode = key.kind == Kind::Mode;
            const auto names = isMode ? std::span<const char* const>(kModeNames) : kEffectNames;
            const auto index = IndexOf(names, text);
            if (!index)
                return Quoted(text) + (isMode ? " is not a display mode (rings, bars, flames or wave)"
                                              : " is not an effect (smoke, wind or fire)");
            *std::get<int32_t*>(ref) = *index;
            return std::nullopt;
        }
        case Kind::Switch: {
            // The index is the stored byte: off is 0, on is 1.
            constexpr std::array<const char*, 2> kSwitchNames = {"off", "on"};
            const auto index = IndexOf(kSwitchNames, text);
            if (!index) return Quoted(text) + " is neither on nor off";
            *std::get<uint8_t*>(ref) = static_cast<uint8_t>(*index);
            return std::nullopt;
        }
        case Kind::Number: {
            // Parsed as 64-bit so that 3000000000, too large for int32_t, is still reported as out
            // of range. The range test then makes the narrowing below lossless.
            const auto value = NumberOf<int64_t>(text);
            const std::string range = std::to_string(key.min) + " to " + std::to_string(key.max);
            if (!value) return Quoted(text) + " is not a whole number (" + range + ")";
            if (*value < key.min || *value > key.max)
                return Quoted(text) + " is out of the range the preferences window allows, " + range;
            *std::get<int32_t*>(ref) = static_cast<int32_t>(*value);
            return std::nullopt;
        }
        case Kind::Color: {
            Settings defaults = DefaultSettings();
            // A colour of six digits takes the default alpha of this same key and mode, not the
            // alpha the field has now. With eight digits this value goes unused.
            const uint8_t alpha = std::get<SettingsColor*>(Locate(key.field, defaults, mode))->alpha;
            const auto color = ColorOf(text, alpha);
            if (!color) return Quoted(text) + " is not a colour (#rrggbb or #rrggbbaa)";
            *std::get<SettingsColor*>(ref) = *color;
            return std::nullopt;
        }
        case Kind::Position: {
            const auto position = PositionOf(text);
            if (!position) return Quoted(text) + " is not a position (X, Y)";
            if (!OnSomeScreen(*position))
                return Quoted(text) + " is off every screen (each of X and Y " +
                       std::to_string(kPositionLimits.first) + " to " +
                       std::to_string(kPositionLimits.second) + ")";
            *std::get<WindowPosition*>(ref) = *position;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// `key` points into the constant tables and so stays valid. `mode` is 0 for a general key, which
// satisfies Locate.
struct FoundKey {
    const Key* key;
    int mode;
};

// The key `name` names: a general key, or SECTION.KEY.
std::optional<FoundKey> FindKey(std::string_view name) {
    // Without a dot only the general keys are searched, so a bare "elements" is not found, while
    // "bars.elements" gives mode 1. The section part ignores case; the key part must match
    // exactly.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        for (const Key& key : kGeneralKeys)
            if (name == key.name) return FoundKey{&key, 0};
        return std::nullopt;
    }
    const auto mode = IndexOf(kModeNames, name.substr(0, dot));
    if (!mode) return std::nullopt;
    for (const Key& key : kModeKeys)
        if (name.substr(dot + 1) == key.name) return FoundKey{&key, *mode};
    return std::nullopt;
}

// Applies `value` to the key `name` of *settings. The reason it cannot, or
// nothing.
std::optional<std::string> Assign(std::string_view name, std::string_view value, Settings* settings) {
    const auto found = FindKey(name);
    if (!found) return std::string("no such key");
    // Locate needs the mode to pick the record, and StoreValue needs it again for the default
    // alpha.
    return StoreValue(*found->key, found->mode, value, Locate(found->key->field, *settings, found->mode));
}

// Reads text line by line, keeping the section it is in.
class TextReader {
public:
    // Keeps a reference to `source` and the pointer to `settings`, so both must outlive the
    // reader. Accepted lines are stored at once: after a failure, *settings holds the lines before
    // it, and the caller has to discard them.
    TextReader(const std::string& source, Settings* settings) : source_(source), settings_(settings) {}

    // Takes line number `number`. False with *error set when it does not read.
    bool TakeLine(size_t number, std::string_view line, std::string* error) {
        line = Trimmed(line);
        // This must precede the calls to front() below, which need a line that is not empty.
        if (line.empty() || line.front() == '#') return true;
        if (line.front() == '[') return TakeSection(number, line, error);
        // Only the first '=' separates; later ones belong to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            *error = Where(number) + "expected KEY = VALUE or [SECTION], not " + Quoted(line);
            return false;
        }
        const std::string_view key = Trimmed(line.substr(0, equals));
        // Under [bars], "elements" becomes "bars.elements". A general key after a section
        // therefore fails: "mode" would be looked up as "bars.mode".
        const std::string name = section_.empty() ? std::string(key) : section_ + "." + std::string(key);
        // Covers the whole text, so repeating a section is allowed but repeating one of its keys
        // is not.
        if (!seen_.insert(name).second) {
            *error = Where(number) + name + ": given twice";
            return false;
        }
        if (auto reason = Assign(name, WithoutComment(line.substr(equals + 1)), settings_)) {
            *error = Where(number) + name + ": " + *reason;
            return false;
        }
        return true;
    }

private:
    bool TakeSection(size_t number, std::string_view line, std::string* error) {
        // The line starts with '[', so a bracket found is at position 1 or later and `close - 1`
        // below cannot wrap round.
        const size_t close = line.find(']');
        const std::string_view rest = close == std::string_view::npos ? "" : Trimmed(line.substr(close + 1));
        const auto mode = close == std::string_view::npos
                              ? std::nullopt
                              : IndexOf(kModeNames, Trimmed(line.substr(1, close - 1)));
        // After the bracket only blanks or a comment may follow, as in "[bars]  # Tall Pines", the
        // form FormatSettingsText writes.
        if (!mode || !(rest.empty() || rest.front() == '#')) {
            *error = Where(number) + Quoted(line) + " is not a section ([rings], [bars], [flames] or [wave])";
            return false;
        }
        // Takes the spelling of the table, so "[Bars]" and "[bars]" lead to the same names in
        // seen_.
        section_ = kModeNames[static_cast<size_t>(*mode)];
        return true;
    }

    std::string Where(size_t number) const { return source_ + ":" + std::to_string(number) + ": "; }

    const std::string& source_;
    Settings* settings_;
    std::string section_;
    std::set<std::string> seen_;
};

}  // namespace

std::string FormatSettingsText(const Settings& settings) {
    // Locate takes settings it may change, so a copy is handed to it; nothing is written to the
    // copy.
    Settings copy = settings;
    std::string text =
        "# Pyre Wick settings: 'pyrewick settings import FILE' saves them, '--settings FILE'\n"
        "# uses them for one run. Keys left out keep their saved values. Colours are\n"
        "# #rrggbbaa, or #rrggbb with the default alpha. The comments give the names of the\n"
        "# preferences window.\n\n";
    // General keys must come before the first section, because the reader would count them as part
    // of it.
    for (const Key& key : kGeneralKeys)
        AppendLine(&text, std::string(key.name) + " = " + ValueText(key, Locate(key.field, copy, 0)),
                   key.comment);
    for (int mode = 0; mode < kModeCount; ++mode) {
        text += '\n';
        const std::string section = std::string(1, '[') + kModeNames[static_cast<size_t>(mode)] + ']';
        AppendLine(&text, section, kModeLabels[static_cast<size_t>(mode)]);
        for (const Key& key : kModeKeys)
            AppendLine(&text, std::string(key.name) + " = " + ValueText(key, Locate(key.field, copy, mode)),
                       key.comment);
    }
    return text;
}

bool ApplySettingsText(std::string_view text, const std::string& source, Settings* settings,
                       std::string* error) {
    // Some editors mark a UTF-8 file with a byte order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Settings changed = *settings;
    TextReader reader(source, &changed);
    size_t number = 1;
    // `<=` lets empty text, or the part after a final newline, pass as one last empty line, which
    // the reader accepts. Blank lines and comments count too, so `number` agrees with an editor.
    for (size_t start = 0; start <= text.size(); ++number) {
        // Without a further newline find gives npos, and min turns that into the end of the text.
        // The next start then lies past the end and stops the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        if (!reader.TakeLine(number, text.substr(start, end - start), error)) return false;
        start = end + 1;
    }
    *settings = changed;
    return true;
}

bool ApplySetting(std::string_view assignment, Settings* settings, std::string* error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        *error = Quoted(assignment) + ": expected KEY=VALUE";
        return false;
    }
    // Needs the full name, such as "bars.elements", as there is no section to supply the first
    // part.
    const std::string_view name = Trimmed(assignment.substr(0, equals));
    Settings changed = *settings;
    // The value is trimmed but not searched for a comment, so everything after the first '='
    // counts: "bars.low-color=#ff0000" works, but text added behind the colour makes it fail.
    if (auto reason = Assign(name, Trimmed(assignment.substr(equals + 1)), &changed)) {
        *error = std::string(name) + ": " + *reason;
        return false;
    }
    *settings = changed;
    return true;
}

}  // namespace host
