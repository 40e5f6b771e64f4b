/*
 * Builds, draws and runs the window of an open pop-up menu. Open copies the items into rows,
 * measures them, fits the frame on the screen and shows the window. MenuView then turns mouse and
 * key input into calls to SetHighlight, StepHighlight, Choose and Dismiss on its owner, which
 * holds the highlight and the choice. Choose and Dismiss both end in Quit, and the destructor
 * passes the result to the shared MenuChoice, which releases a waiting Go. Window state belongs to
 * the window's thread and lock; the list of open windows has a lock of its own.
 */
#include "kit/interface/MenuWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "kit/app/AppDefs.h"
#include "kit/interface/Menu.h"
#include "kit/interface/View.h"
#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

constexpr float kBorder = 1;
constexpr float kEdge = 2;          // between the border and the first and last rows
constexpr float kTextInset = 10;    // between a row's ends and its texts
constexpr float kShortcutGap = 24;  // least room between a label and its shortcut
constexpr float kRowPadding = 6;    // above and below the text of a row
constexpr float kMinimumWidth = 80;

constexpr rgb_color kBackground = {240, 240, 240, 255};
constexpr rgb_color kFrameColor = {128, 128, 128, 255};
constexpr rgb_color kText = {32, 32, 32, 255};
constexpr rgb_color kDisabledText = {150, 150, 150, 255};
constexpr rgb_color kHighlight = {51, 102, 187, 255};
constexpr rgb_color kHighlightText = {255, 255, 255, 255};

constexpr uint32 kMenuWindowFlags =
    B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;

// Every menu window open now, for PressDelivered.
std::mutex gOpenLock;
// The constructor adds a window and the destructor removes it, both under gOpenLock, so an entry
// never outlives its window.
std::vector<MenuWindow*> gOpen;

float RowHeight() {
    font_height height;
    be_plain_font->GetHeight(&height);
    // Rounded up so that rows start on whole pixels: an ascent of 9.5 and a descent of 2.75 give
    // 13 + 12 = 25.
    return std::ceil(height.ascent + height.descent) + 2 * kRowPadding;
}

float RowTop(int32 index, float rowHeight) {
    // With rows 25 high, row 2 starts at 1 + 2 + 50 = 53.
    return kBorder + kEdge + static_cast<float>(index) * rowHeight;
}

// The size of the window that shows `rows`.
BPoint MenuSize(const std::vector<MenuWindow::Row>& rows, float rowHeight) {
    float labels = 0;
    float shortcuts = 0;
    for (const MenuWindow::Row& row : rows) {
        labels = std::max(labels, be_plain_font->StringWidth(row.label.c_str()));
        shortcuts = std::max(shortcuts, be_plain_font->StringWidth(row.shortcut.c_str()));
    }
    float width = 2 * (kBorder + kTextInset) + std::ceil(labels);
    // The gap and the shortcut column take room only if some row has a shortcut. Labels 60.2 wide
    // need 22 + 61 = 83; shortcuts 30 wide raise that to 137.
    if (shortcuts > 0) width += kShortcutGap + std::ceil(shortcuts);
    const float height = 2 * (kBorder + kEdge) + static_cast<float>(rows.size()) * rowHeight;
    return BPoint(std::max(width, kMinimumWidth), height);
}

// Moves `frame` as little as needed to lie inside `screen` (when it fits).
BRect FitOnScreen(BRect frame, BRect screen) {
    if (!screen.IsValid()) return frame;
    float dx = 0;
    float dy = 0;
    if (frame.right > screen.right) dx = screen.right - frame.right;
    // Tested after the shift to the left, so a frame wider than the screen ends with its left edge
    // visible and runs over on the right. The top edge gets the same preference below.
    if (frame.left + dx < screen.left) dx = screen.left - frame.left;
    if (frame.bottom > screen.bottom) dy = screen.bottom - frame.bottom;
    if (frame.top + dy < screen.top) dy = screen.top - frame.top;
    return frame.OffsetByCopy(dx, dy);
}

// The view that fills a menu window: draws the rows and takes the input.
class MenuView : public BView {
public:
    MenuView(BRect frame, MenuWindow* owner, const std::vector<MenuWindow::Row>* rows, float rowHeight)
        : BView(frame, "MenuView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
          owner_(owner),
          rows_(rows),
          rowHeight_(rowHeight) {
        SetViewColor(kBackground);
        SetFont(be_plain_font);
    }

    // Without the focus the arrow, Enter and Escape keys would not reach KeyDown.
    void AttachedToWindow() override { MakeFocus(true); }

    void Draw(BRect) override {
        const BRect bounds = Bounds();
        SetHighColor(kBackground);
        FillRect(bounds);
        SetHighColor(kFrameColor);
        StrokeRect(bounds);
        font_height height;
        GetFontHeight(&height);
        // Measured from the top of a row: an ascent of 9.5 puts the baseline at 6 + 10 = 16.
        const float baseline = kRowPadding + std::ceil(height.ascent);
        for (int32 i = 0; i < static_cast<int32>(rows_->size()); ++i) {
            const MenuWindow::Row& row = (*rows_)[static_cast<size_t>(i)];
            const BRect frame = RowFrame(i);
            const bool lit = i == owner_->Highlighted() && row.enabled;
            if (lit) FillRect(frame, kHighlight);
            SetHighColor(lit ? kHighlightText : (row.enabled ? kText : kDisabledText));
            DrawString(row.label.c_str(), BPoint(frame.left + kTextInset, frame.top + baseline));
            if (!row.shortcut.empty()) {
                const float x = frame.right - kTextInset - StringWidth(row.shortcut.c_str());
                DrawString(row.shortcut.c_str(), BPoint(x, frame.top + baseline));
            }
        }
    }

    void MouseDown(BPoint where) override {
        // A press outside the view closes the menu and must not count as the start of a click on a
        // row.
        if (!Bounds().Contains(where)) {
            owner_->Dismiss();
            return;
        }
        pressed_ = true;
        // Keeps pointer events coming while the button is held, even if the pointer leaves the
        // view, so the matching MouseUp is seen.
        SetMouseEventMask(B_POINTER_EVENTS);
        owner_->SetHighlight(RowAt(where));
    }

    void MouseMoved(BPoint where, uint32, const BMessage*) override { owner_->SetHighlight(RowAt(where)); }

    void MouseUp(BPoint where) override {
        // A release counts only after a press in this view. The release of a button that went down
        // before the menu opened therefore chooses nothing.
        if (!pressed_) return;
        pressed_ = false;
        const int32 row = RowAt(where);
        // The row under the release counts, not the one pressed. Releasing off the rows leaves the
        // menu open.
        if (row >= 0) owner_->Choose(row);
    }

    void KeyDown(const char* bytes, int32 length) override {
        // Longer input is a multi-byte character, which no menu key uses.
        if (length != 1) return;
        switch (bytes[0]) {
            case B_UP_ARROW:
                owner_->StepHighlight(-1);
                break;
            case B_DOWN_ARROW:
                owner_->StepHighlight(+1);
                break;
            case B_ENTER:
            case B_SPACE:
                // With nothing highlighted this passes -1, which Choose ignores, so the menu stays
                // open.
                owner_->Choose(owner_->Highlighted());
                break;
            case B_ESCAPE:
                owner_->Dismiss();
                break;
            default:
                break;
        }
    }

    BRect RowFrame(int32 index) const {
        const float top = RowTop(index, rowHeight_);
        // The right and bottom edges are part of a rectangle, hence the - 1: with rows 25 high,
        // row 0 covers 3 to 27 and row 1 starts at 28.
        return BRect(kBorder, top, Bounds().right - kBorder, top + rowHeight_ - 1);
    }

    int32 RowAt(BPoint where) const {
        for (int32 i = 0; i < static_cast<int32>(rows_->size()); ++i)
            if (RowFrame(i).Contains(where)) return i;
        // Points on the border or the edge strips belong to no row, which clears the highlight.
        return -1;
    }

private:
    MenuWindow* owner_;
    const std::vector<MenuWindow::Row>* rows_;
    float rowHeight_;
    bool pressed_ = false;
};

}  // namespace

void MenuChoice::Set(int32 index) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (done_) return;
    done_ = true;
    index_ = index;
    set_.notify_all();
}

int32 MenuChoice::Wait() {
    std::unique_lock<std::mutex> guard(mutex_);
    // The done_ test covers a Set that came before the wait as well as spurious wakeups.
    set_.wait(guard, [this] { return done_; });
    return index_;
}

std::string ShortcutText(char key, uint32 modifiers) {
    if (key == 0) return {};
    std::string text;
    // Either key, or both together, gives a single "Ctrl+".
    if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) text += "Ctrl+";
    if (modifiers & B_OPTION_KEY) text += "Alt+";
    if (modifiers & B_SHIFT_KEY) text += "Shift+";
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    return text;
}

MenuWindow* MenuWindow::Open(BPopUpMenu* menu, BPoint screenPoint, bool deliversMessage,
                             std::shared_ptr<MenuChoice> choice) {
    // The rows are copies, so changing an item's label or enabled state later does not alter a
    // menu already open.
    std::vector<Row> rows;
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        const BMenuItem* item = menu->ItemAt(i);
        uint32 modifiers = 0;
        const char key = item->Shortcut(&modifiers);
        rows.push_back({item->Label(), ShortcutText(key, modifiers), item->IsEnabled()});
    }
    const float rowHeight = RowHeight();
    const BPoint size = MenuSize(rows, rowHeight);
    // Fitted as the screen shows it, zoom included; sized in its own pixels.
    const auto zoom = static_cast<float>(std::max<int32>(1, CurrentScreen().WindowZoom()));
    // The zoomed size is used only to find the position. A 100 x 80 menu at x = 700 with zoom 2
    // would reach 899; on a screen ending at 799 it moves to x = 600, and its own frame is then
    // 600 to 699.
    const BRect wanted(screenPoint.x, screenPoint.y, screenPoint.x + size.x * zoom - 1,
                       screenPoint.y + size.y * zoom - 1);
    const BPoint leftTop = FitOnScreen(wanted, CurrentScreen().Frame()).LeftTop();
    const BRect frame(leftTop.x, leftTop.y, leftTop.x + size.x - 1, leftTop.y + size.y - 1);
    auto* window = new (std::nothrow)
        MenuWindow(frame, menu, std::move(rows), rowHeight, deliversMessage, std::move(choice));
    if (!window) return nullptr;
    window->Show();
    if (window->Lock()) {
        // Active, so that losing the focus closes it.
        window->Activate(true);
        window->Unlock();
    }
    return window;
}

MenuWindow::MenuWindow(BRect frame, BPopUpMenu* menu, std::vector<Row> rows, float rowHeight,
                       bool deliversMessage, std::shared_ptr<MenuChoice> choice)
    : BWindow(frame, menu->Title(), B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, kMenuWindowFlags),
      menu_(menu),
      rows_(std::move(rows)),
      rowHeight_(rowHeight),
      deliversMessage_(deliversMessage),
      choice_(std::move(choice)) {
    // The view borrows rows_ by pointer and does not copy it, so the rows must stay in place while
    // the view can draw or take input.
    view_ = new MenuView(Bounds(), this, &rows_, rowHeight_);
    AddChild(view_);
    std::lock_guard<std::mutex> guard(gOpenLock);
    gOpen.push_back(this);
}

MenuWindow::~MenuWindow() {
    {
        std::lock_guard<std::mutex> guard(gOpenLock);
        std::erase(gOpen, this);
    }
    // Reached however the window closes, so a waiting Go is released in each case; chosen_ is
    // still -1 unless Choose set it.
    choice_->Set(chosen_);
}

BRect MenuWindow::ItemFrame(int32 index) const {
    if (index < 0 || index >= static_cast<int32>(rows_.size())) return BRect();
    // The cast holds because the constructor puts nothing but a MenuView in view_.
    const BRect frame = static_cast<const MenuView*>(view_)->RowFrame(index);
    return BRect(WindowToScreen(frame.LeftTop()), WindowToScreen(frame.RightBottom()));
}

int32 MenuWindow::Highlighted() const {
    return highlighted_;
}

void MenuWindow::PressDelivered(BWindow* window) {
    // The list is copied so that gOpenLock is free again before posting; a window being destroyed
    // needs that lock to take itself off the list.
    std::vector<MenuWindow*> others;
    {
        std::lock_guard<std::mutex> guard(gOpenLock);
        for (MenuWindow* open : gOpen)
            if (open != window) others.push_back(open);
    }
    // Posting to a window that quit meanwhile fails harmlessly.
    for (MenuWindow* open : others) open->PostMessage(B_QUIT_REQUESTED);
}

bool MenuWindow::QuitRequested() {
    return true;
}

void MenuWindow::WindowActivated(bool active) {
    if (!active) Dismiss();
}

void MenuWindow::SetHighlight(int32 index) {
    // A disabled row counts as no row, so pointing at one puts out the current highlight.
    if (index >= 0 && !rows_[static_cast<size_t>(index)].enabled) index = -1;
    // Spares a redraw for each pointer move within the same row.
    if (index == highlighted_) return;
    highlighted_ = index;
    view_->Invalidate();
}

void MenuWindow::StepHighlight(int32 direction) {
    const int32 count = static_cast<int32>(rows_.size());
    // With no highlight the search starts just outside the list: of 4 rows, down goes from -1 to 0
    // and up goes from 4 to 3. Adding count below keeps the remainder from going negative.
    int32 index = highlighted_ < 0 ? (direction > 0 ? -1 : count) : highlighted_;
    // At most one full round, so a menu with all rows disabled leaves the highlight alone, and an
    // empty one never reaches the division by count.
    for (int32 tried = 0; tried < count; ++tried) {
        index = (index + direction + count) % count;
        if (rows_[static_cast<size_t>(index)].enabled) {
            SetHighlight(index);
            return;
        }
    }
}

void MenuWindow::Choose(int32 index) {
    if (chosen_ >= 0 || index < 0 || index >= static_cast<int32>(rows_.size()) ||
        !rows_[static_cast<size_t>(index)].enabled)
        return;
    // Set before Invoke and Quit, so that a loss of focus while closing is not taken for a
    // dismissal and the destructor reports this row.
    chosen_ = index;
    // The menu cannot go away meanwhile: its destructor waits for this
    // window's lock before it closes the window.
    if (deliversMessage_) {
        if (BMenuItem* item = menu_->ItemAt(index)) item->Invoke();
    }
    // Quit destroys the window, so it has to come last; no member may be used after it.
    Quit();
}

void MenuWindow::Dismiss() {
    if (chosen_ < 0) Quit();
}

}  // namespace kit

}  // namespace pyrewick_kit
