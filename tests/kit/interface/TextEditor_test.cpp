// The text field's editing state on its own: caret and selection moves,
// erasing at the ends, typing over a selection and the length limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/interface/TextField.h"

namespace {

using kit::TextEditor;

// Each case edits a fresh editor holding "123" with a limit of 4, then compares the text and both
// ends of the selection. The caret starts after the last character, at 3.
TEST(TextEditor, EditsLikeADesktopField) {
    const struct {
        const char* what;
        std::function<void(TextEditor&)> edit;
        std::string text;
        // Positions count from 0 before the first character, and the two ends are equal when
        // nothing is selected. Typing "9" over the selected "12" gives "93" with both at 1.
        int32 start;
        int32 end;
    } cases[] = {
        {"backspace at the start", [](TextEditor& e) { e.PlaceCaret(0, false), e.EraseBackward(); }, "123", 0,
         0},
        {"delete at the end", [](TextEditor& e) { e.EraseForward(); }, "123", 3, 3},
        {"backspace in the middle", [](TextEditor& e) { e.PlaceCaret(2, false), e.EraseBackward(); }, "13", 1,
         1},
        {"delete in the middle", [](TextEditor& e) { e.PlaceCaret(1, false), e.EraseForward(); }, "13", 1, 1},
        {"typing over a selection",
         [](TextEditor& e) { e.PlaceCaret(0, false), e.PlaceCaret(2, true), e.Insert("9"); }, "93", 1, 1},
        {"erasing a selection", [](TextEditor& e) { e.SelectAll(), e.EraseForward(); }, "", 0, 0},
        {"an arrow collapses a selection to its side",
         [](TextEditor& e) { e.SelectAll(), e.MoveBy(-1, false); }, "123", 0, 0},
        {"shift extends from the caret",
         [](TextEditor& e) { e.PlaceCaret(1, false), e.MoveBy(1, true), e.MoveBy(1, true); }, "123", 1, 3},
        {"moves stop at the ends", [](TextEditor& e) { e.MoveBy(5, false); }, "123", 3, 3},
        {"the limit cuts what is typed", [](TextEditor& e) { e.Insert("45"); }, "1234", 4, 4},
        {"the limit counts the selection as gone", [](TextEditor& e) { e.SelectAll(), e.Insert("98765"); },
         "9876", 4, 4},
    };
    for (const auto& c : cases) {
        TextEditor editor;
        // Three characters under a limit of 4 leave room for one, so typing "45" adds just the
        // "4". With everything selected the whole limit is free, and "98765" is cut to "9876".
        editor.SetLimit(4);
        editor.SetText("123");
        // The edit runs on an editor made in this pass of the loop, so no caret or selection
        // carries over and the cases can be reordered freely.
        c.edit(editor);
        EXPECT_EQ(editor.Text(), c.text) << c.what;
        EXPECT_EQ(editor.SelectionStart(), c.start) << c.what;
        EXPECT_EQ(editor.SelectionEnd(), c.end) << c.what;
    }
}

}  // namespace
