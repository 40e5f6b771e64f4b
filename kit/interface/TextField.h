// A one-line text field: a box with text that the user edits with the
// keys and the mouse that every desktop has.
//
// A click places the caret; a drag, Shift with the arrows, Home and End, a
// double-click (the whole text) and Command+A select. Typing replaces the
// selection, Backspace and Delete remove it or the character beside the
// caret; Command+C, X and V copy, cut and paste through the screen's
// clipboard. The text is taken (Commit) on Enter and when the focus
// leaves; a subclass says which characters it accepts and what taking the
// text means.
//
// Threads: as any view, on its window's thread.
#pragma once

#include <algorithm>
#include <string>

#include "kit/interface/View.h"

inline namespace pyrewick_kit {

namespace kit {

// The editing state of a line of text, apart from any view: positions are
// byte offsets between characters (the text is taken as single bytes).
class TextEditor {
public:
    const std::string& Text() const { return text_; }
    // Replaces the text; the caret goes to its end, nothing selected.
    void SetText(std::string text);
    int32 Caret() const { return caret_; }
    // The selection, from SelectionStart() up to SelectionEnd(); empty
    // when they are equal.
    int32 SelectionStart() const { return std::min(anchor_, caret_); }
    int32 SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    std::string SelectedText() const;

    // Moves the caret to `position` (clamped); `extend` keeps the
    // selection's other end where it was.
    void PlaceCaret(int32 position, bool extend);
    void MoveBy(int32 characters, bool extend);
    void SelectAll();
    // Replaces the selection (or inserts at the caret) with `text`, as much
    // of it as the limit leaves room for.
    void Insert(const std::string& text);
    // The most bytes the text may hold (typing and pasting stop there).
    void SetLimit(int32 bytes) { limit_ = bytes; }
    // The selection, else the character before (Backspace) or after
    // (Delete) the caret.
    void EraseBackward();
    void EraseForward();

private:
    std::string text_;
    int32 caret_ = 0;
    int32 anchor_ = 0;
    int32 limit_ = 1 << 20;
};

class TextField : public BView {
public:
    TextField(BRect frame, const char* name, uint32 resizingMode, uint32 flags);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;

    const std::string& Text() const { return editor_.Text(); }
    // Shows `text`; the caret at its end. Sends nothing.
    void SetText(const std::string& text);
    const TextEditor& Editor() const { return editor_; }
    void SetMaxBytes(int32 bytes) { editor_.SetLimit(bytes); }

protected:
    // The box the text is drawn in, in view coordinates.
    virtual BRect TextBox() const { return Bounds(); }
    // Whether typing (or pasting) `character` is allowed.
    virtual bool Accepts(char character) const;
    // The user is done with the text: Enter, or the focus left.
    virtual void Commit() {}
    // A key the field does not edit with; true when the subclass used it.
    virtual bool OtherKey(char key) {
        (void)key;
        return false;
    }

private:
    float TextLeft() const;
    int32 PositionAt(float x) const;
    bool CommandKey(char key);
    void Paste();
    uint32 CurrentModifiers() const;

    TextEditor editor_;
    bool selecting_ = false;
};

}  // namespace kit

}  // namespace pyrewick_kit
