/*
 * Checks BMessage as a store of named, typed values: what is added can be found again in a copy
 * and after flattening to bytes. Failed lookups return distinct errors and leave the caller's
 * variable as it was. Unflatten is stricter with its target: on truncated input it empties the
 * message instead of keeping the old contents.
 */
#include "kit/app/Message.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Message, FieldsOfEveryTypeRoundTrip) {
    BMessage message(FourCC("test"));
    int marker = 0;
    ASSERT_EQ(message.AddPointer("pointer", &marker), B_OK);
    ASSERT_EQ(message.AddInt8("int8", -8), B_OK);
    ASSERT_EQ(message.AddInt16("int16", -1600), B_OK);
    ASSERT_EQ(message.AddInt32("int32", 320000), B_OK);
    // Minus 2 to the 40th needs more than 32 bits, so a value cut to an int32 on the way would
    // show.
    ASSERT_EQ(message.AddInt64("int64", -(int64{1} << 40)), B_OK);
    ASSERT_EQ(message.AddBool("bool", true), B_OK);
    ASSERT_EQ(message.AddFloat("float", 1.5f), B_OK);
    ASSERT_EQ(message.AddDouble("double", -2.25), B_OK);
    ASSERT_EQ(message.AddString("string", "Pyre Wick"), B_OK);
    ASSERT_EQ(message.AddPoint("point", BPoint(3, 4)), B_OK);
    ASSERT_EQ(message.AddRect("rect", BRect(1, 2, 3, 4)), B_OK);

    // Posting copies: check the copy, then the original is independent of it.
    const BMessage copy = message;
    void* pointer = nullptr;
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    int64 i64 = 0;
    bool flag = false;
    float f = 0;
    double d = 0;
    const char* text = nullptr;
    BPoint point;
    BRect rect;
    EXPECT_EQ(copy.what, FourCC("test"));
    EXPECT_EQ(copy.FindPointer("pointer", &pointer), B_OK);
    // The address itself comes back, not a copy of the int it points to.
    EXPECT_EQ(pointer, &marker);
    EXPECT_EQ(copy.FindInt8("int8", &i8), B_OK);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(copy.FindInt16("int16", &i16), B_OK);
    EXPECT_EQ(i16, -1600);
    EXPECT_EQ(copy.FindInt32("int32", &i32), B_OK);
    EXPECT_EQ(i32, 320000);
    EXPECT_EQ(copy.FindInt64("int64", &i64), B_OK);
    EXPECT_EQ(i64, -(int64{1} << 40));
    EXPECT_EQ(copy.FindBool("bool", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(copy.FindFloat("float", &f), B_OK);
    // 1.5 and the double's -2.25 are exact in binary, so plain equality is right here.
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(copy.FindDouble("double", &d), B_OK);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(copy.FindString("string", &text), B_OK);
    EXPECT_STREQ(text, "Pyre Wick");
    EXPECT_EQ(copy.FindPoint("point", &point), B_OK);
    EXPECT_EQ(point, BPoint(3, 4));
    EXPECT_EQ(copy.FindRect("rect", &rect), B_OK);
    EXPECT_EQ(rect, BRect(1, 2, 3, 4));
    // One name for each of the eleven Add calls above.
    EXPECT_EQ(copy.CountNames(), 11);
}

TEST(Message, LookupErrorsLeaveTheOutputAlone) {
    BMessage message(1);
    message.AddInt16("red", 255);
    // Adding under a name already in use appends: 255 stays at index 0 and 7 becomes index 1.
    message.AddInt16("red", 7);
    // 42 is in neither entry, so finding it unchanged later proves that the failed lookups wrote
    // nothing.
    int16 value = 42;
    int32 wide = 42;
    EXPECT_EQ(message.FindInt16("green", &value), B_NAME_NOT_FOUND);
    // The stored type must match exactly: an int16 is not widened to fit an int32 lookup.
    EXPECT_EQ(message.FindInt32("red", &wide), B_BAD_TYPE);
    // Two values are stored, so index 2 is the first one out of range.
    EXPECT_EQ(message.FindInt16("red", 2, &value), B_BAD_INDEX);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(wide, 42);
    EXPECT_EQ(message.FindInt16("red", 1, &value), B_OK);
    EXPECT_EQ(value, 7);
    // A name keeps the type of its first value, so an int32 cannot join the int16 entries.
    EXPECT_EQ(message.AddInt32("red", 1), B_BAD_TYPE);
    EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
    EXPECT_EQ(message.FindInt16(nullptr, &value), B_BAD_VALUE);
    EXPECT_EQ(message.AddString("text", nullptr), B_BAD_VALUE);
}

TEST(Message, FlattenUnflattenRoundTripsAndRejectsDamage) {
    BMessage message(FourCC("lcsm"));
    message.AddInt16("red", 12);
    message.AddString("name", "Low Color");
    const std::vector<uint8> flat = message.Flatten();

    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
    int16 red = 0;
    const char* name = nullptr;
    EXPECT_EQ(back.what, FourCC("lcsm"));
    EXPECT_EQ(back.FindInt16("red", &red), B_OK);
    EXPECT_EQ(red, 12);
    EXPECT_EQ(back.FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "Low Color");

    // Every truncation is refused and leaves an empty message.
    for (size_t size = 0; size < flat.size(); ++size) {
        // Starts with a code and a field of its own, so the checks below can tell a cleared
        // message from an untouched one.
        BMessage damaged(99);
        damaged.AddInt32("x", 1);
        EXPECT_EQ(damaged.Unflatten(flat.data(), size), B_BAD_VALUE) << size;
        EXPECT_EQ(damaged.what, 0u);
        EXPECT_TRUE(damaged.IsEmpty());
    }
}

}  // namespace
