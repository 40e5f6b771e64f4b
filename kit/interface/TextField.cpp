/*
 * Edits one line of text in two layers. TextEditor holds the bytes, the caret and the anchor, and
 * the selection is whatever lies between those two; TextField turns keys and pointer positions
 * into calls on it and draws the result. Deleting, typing, cutting and pasting all end in
 * TextEditor::Insert, which replaces the selection and enforces the limit. TextField redraws after
 * a change and calls Commit on Enter or when it loses the focus.
 */
#include "kit/interface/TextField.h"

#include <cctype>
#include <cmath>

#include "kit/app/Looper.h"
#include "kit/app/Message.h"
#include "kit/interface/Window.h"
#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

constexpr float kPadding = 3;  // inside the box, left of the text

}  // namespace

// The limit is not applied here. If the text is already longer, Insert finds no room and can just
// remove the selection.
void TextEditor::SetText(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = static_cast<int32>(text_.size());
}

std::string TextEditor::SelectedText() const {
    return text_.substr(static_cast<size_t>(SelectionStart()),
                        static_cast<size_t>(SelectionEnd() - SelectionStart()));
}

void TextEditor::PlaceCaret(int32 position, bool extend) {
    caret_ = std::clamp(position, 0, static_cast<int32>(text_.size()));
    // Extending leaves the anchor behind, and that is what creates or resizes the selection.
    if (!extend) anchor_ = caret_;
}

void TextEditor::MoveBy(int32 characters, bool extend) {
    // Without Shift an arrow first collapses a selection to its side.
    if (!extend && HasSelection()) {
        // With bytes 2 to 5 selected, left puts the caret at 2 and right at 5, without a further
        // step.
        PlaceCaret(characters < 0 ? SelectionStart() : SelectionEnd(), false);
        return;
    }
    PlaceCaret(caret_ + characters, extend);
}

void TextEditor::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int32>(text_.size());
}

void TextEditor::Insert(const std::string& text) {
    const int32 start = SelectionStart();
    // The bytes outside the selection, which will stay. With a limit of 10, 8 bytes of text and 3
    // of them selected, 5 stay and at most 5 new ones fit.
    const int32 kept = static_cast<int32>(text_.size()) - (SelectionEnd() - start);
    const std::string fitting = text.substr(0, static_cast<size_t>(std::max(0, limit_ - kept)));
    text_.replace(static_cast<size_t>(start), static_cast<size_t>(SelectionEnd() - start), fitting);
    caret_ = anchor_ = start + static_cast<int32>(fitting.size());
}

void TextEditor::EraseBackward() {
    // Selects the byte before the caret, so that inserting nothing removes it. At the start of the
    // text the anchor equals the caret and nothing is erased.
    if (!HasSelection()) anchor_ = std::max(0, caret_ - 1);
    Insert("");
}

void TextEditor::EraseForward() {
    if (!HasSelection()) anchor_ = std::min(static_cast<int32>(text_.size()), caret_ + 1);
    Insert("");
}

TextField::TextField(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags) {}

void TextField::SetText(const std::string& text) {
    editor_.SetText(text);
    Invalidate();
}

bool TextField::Accepts(char character) const {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
    // as control characters.
    return static_cast<unsigned char>(character) >= 0x20 && character != B_DELETE;
}

float TextField::TextLeft() const {
    // The 1 skips the box's border.
    return TextBox().left + 1 + kPadding;
}

// The position between characters nearest to `x`.
int32 TextField::PositionAt(float x) const {
    const std::string& text = editor_.Text();
    const float offset = x - TextLeft();
    float previous = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        const float width = StringWidth(text.substr(0, i).c_str());
        // The boundary is the middle of each character. With characters 8 wide, offset 3 gives
        // position 0 and offset 5 gives position 1.
        if (offset < (previous + width) / 2) return static_cast<int32>(i - 1);
        previous = width;
    }
    return static_cast<int32>(text.size());
}

uint32 TextField::CurrentModifiers() const {
    // The modifiers come from the message being handled, so outside of one they read as 0.
    const BMessage* message = Window() ? Window()->CurrentMessage() : nullptr;
    return message ? static_cast<uint32>(message->GetInt32("modifiers", 0)) : 0;
}

void TextField::Draw(BRect updateRect) {
    (void)updateRect;
    const BRect box = TextBox();
    font_height height;
    GetFontHeight(&height);
    const float baseline = box.top + 2 + std::ceil(height.ascent);
    SetHighColor(IsFocus() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : ui_color(B_CONTROL_BORDER_COLOR));
    StrokeRect(box);
    FillRect(box.InsetByCopy(1, 1), ui_color(B_CONTROL_BACKGROUND_COLOR));
    const std::string& text = editor_.Text();
    const float left = TextLeft();
    const auto xAt = [&](int32 position) {
        return left + std::ceil(StringWidth(text.substr(0, static_cast<size_t>(position)).c_str()));
    };
    if (IsFocus() && editor_.HasSelection()) {
        // The right edge is inclusive, so it stops one pixel before the column of the selection's
        // end. The fill comes before the text, which would otherwise be covered.
        FillRect(BRect(xAt(editor_.SelectionStart()), box.top + 2, xAt(editor_.SelectionEnd()) - 1,
                       box.bottom - 2),
                 ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
    }
    SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
    DrawString(text.c_str(), BPoint(left, baseline));
    if (IsFocus() && !editor_.HasSelection()) {
        const float caret = xAt(editor_.Caret());
        StrokeLine(BPoint(caret, box.top + 2), BPoint(caret, box.bottom - 2));
    }
}

void TextField::MouseDown(BPoint where) {
    // This must come first: gaining the focus selects the whole text, which would undo a caret
    // placed earlier. A Shift click that brings the focus therefore extends from position 0.
    MakeFocus(true);
    const BMessage* message = Window() ? Window()->CurrentMessage() : nullptr;
    const int32 clicks = message ? message->GetInt32("clicks", 1) : 1;
    if (clicks >= 2) {
        editor_.SelectAll();
    } else {
        editor_.PlaceCaret(PositionAt(where.x), (CurrentModifiers() & B_SHIFT_KEY) != 0);
        selecting_ = true;
        SetMouseEventMask(B_POINTER_EVENTS, 0);
    }
    Invalidate();
}

void TextField::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (!selecting_) return;
    // The anchor stays where the press put it, so dragging back across it reverses the selection.
    editor_.PlaceCaret(PositionAt(where.x), true);
    Invalidate();
}

void TextField::MouseUp(BPoint where) {
    (void)where;
    selecting_ = false;
}

bool TextField::CommandKey(char key) {
    switch (key) {
        case 'a':
            editor_.SelectAll();
            return true;
        case 'c':
            // With nothing selected the clipboard keeps its content. The key still counts as
            // handled.
            if (editor_.HasSelection()) CurrentScreen().SetClipboardText(editor_.SelectedText());
            return true;
        case 'x':
            if (editor_.HasSelection()) CurrentScreen().SetClipboardText(editor_.SelectedText());
            editor_.Insert("");
            return true;
        case 'v':
            Paste();
            return true;
        default:
            return false;
    }
}

// Pastes the clipboard's first line, as much of it as the field accepts.
void TextField::Paste() {
    std::string text = CurrentScreen().ClipboardText();
    // Without a line break the search gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    // Refused bytes go before the insertion, so they do not use up room under the limit.
    std::erase_if(text, [this](char character) { return !Accepts(character); });
    editor_.Insert(text);
}

void TextField::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes != 1) return;
    const char key = bytes[0];
    const uint32 modifiers = CurrentModifiers();
    const bool extend = (modifiers & B_SHIFT_KEY) != 0;
    if (modifiers & B_COMMAND_KEY) {
        // Shift or Caps Lock may deliver a capital letter, hence the lowering; std::tolower needs
        // a value in the range of unsigned char. An unknown Command key returns here and is not
        // typed.
        if (!CommandKey(static_cast<char>(std::tolower(static_cast<unsigned char>(key))))) return;
    } else if (key == B_LEFT_ARROW || key == B_RIGHT_ARROW) {
        editor_.MoveBy(key == B_LEFT_ARROW ? -1 : 1, extend);
    } else if (key == B_HOME || key == B_END) {
        editor_.PlaceCaret(key == B_HOME ? 0 : static_cast<int32>(editor_.Text().size()), extend);
    } else if (key == B_BACKSPACE) {
        editor_.EraseBackward();
    } else if (key == B_DELETE) {
        editor_.EraseForward();
    } else if (key == B_ENTER) {
        Commit();
    } else if (Accepts(key)) {
        // Accepted characters are typed before OtherKey is asked, so a subclass that wants a
        // printable key there must refuse it in Accepts.
        editor_.Insert(std::string(1, key));
    } else if (!OtherKey(key)) {
        return;
    }
    Invalidate();
}

void TextField::MakeFocus(bool focus) {
    const bool had = IsFocus();
    BView::MakeFocus(focus);
    // Asking for a state the field already has must not select everything again or commit twice.
    if (had == IsFocus()) return;
    if (IsFocus()) {
        editor_.SelectAll();
    } else {
        // When another view takes the focus, BView::MakeFocus calls this on the old one first, so
        // Commit runs before the new view has the focus.
        Commit();
    }
    Invalidate();
}

}  // namespace kit

}  // namespace pyrewick_kit
