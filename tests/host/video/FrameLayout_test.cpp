/*
 * Checks how the text of a frame size and of a colour is read. Sizes are given as WIDTHxHEIGHT or
 * by a name and report their failures through an error text, while a colour that does not read
 * simply gives no value.
 */
#include "host/video/FrameLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SizeCase {
    const char* text;
    int width;  // 0: refused, with `mention` in the error
    int height;
    const char* mention;
};

TEST(ParseFrameSize, ReadsSizesAndNamesAndRefusesWhatNoVideoCanHold) {
    // Both limits are themselves allowed. The refused sizes just past them, 274 and 8194, are
    // even, so only the range can be the reason. A negative side reads as a number and is out of
    // range, while one too long for a number counts as bad form. The x and the names must be lower
    // case.
    const SizeCase cases[] = {
        {"1920x1080", 1920, 1080, ""},
        {"720p", 1280, 720, ""},
        {"1080p", 1920, 1080, ""},
        {"square", 1080, 1080, ""},
        {"vertical", 1080, 1920, ""},
        {"276x116", 276, 116, ""},
        {"8192x8192", 8192, 8192, ""},
        {"274x116", 0, 0, "outside 276x116"},
        {"276x114", 0, 0, "outside"},
        {"8194x1080", 0, 0, "outside"},
        {"641x360", 0, 0, "odd side"},
        {"640x361", 0, 0, "odd side"},
        {"640X360", 0, 0, "not WIDTHxHEIGHT"},
        {"640x", 0, 0, "not WIDTHxHEIGHT"},
        {"x360", 0, 0, "not WIDTHxHEIGHT"},
        {"-640x360", 0, 0, "outside"},
        {"640x360x2", 0, 0, "not WIDTHxHEIGHT"},
        {"1080P", 0, 0, "not WIDTHxHEIGHT"},
        {"99999999999x360", 0, 0, "not WIDTHxHEIGHT"},
    };
    for (const SizeCase& c : cases) {
        host::FrameSize size;
        std::string error;
        const bool parsed = host::ParseFrameSize(c.text, &size, &error);
        EXPECT_EQ(parsed, c.width > 0) << c.text << ": " << error;
        if (parsed) {
            EXPECT_EQ(size.width, c.width) << c.text;
            EXPECT_EQ(size.height, c.height) << c.text;
        } else {
            EXPECT_NE(error.find(c.mention), std::string::npos) << c.text << ": " << error;
            EXPECT_EQ(error.rfind("--size: ", 0), 0u) << error;
        }
    }
}

TEST(ParseColor, TakesHashAndSixHexDigitsAsAnOpaqueColour) {
    EXPECT_EQ(host::ParseColor("#336699"), 0xFF336699u);
    EXPECT_EQ(host::ParseColor("#FFffFF"), 0xFFFFFFFFu);
    // Several of these have the right length of seven characters, so a length check is not enough:
    // a space, a sign or a g among the digits must be refused too.
    for (const char* bad : {"336699", "#36a", "#3366990", "#33669g", "# 33669", "#-33669", ""})
        EXPECT_EQ(host::ParseColor(bad), std::nullopt) << bad;
}

}  // namespace
