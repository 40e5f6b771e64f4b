/*
 * Builds a modal window from an alert request and turns the user's action into a button index.
 * RunAlertWindow lays out the panel first, because its size decides the window's frame, then shows
 * the window and waits on a future. The window fulfils the matching promise from a button message,
 * a close request or its destructor, whichever comes first. Caller and window share ownership of
 * the promise, so neither depends on the other's lifetime to use it.
 */
#include "kit/interface/AlertWindow.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/interface/Button.h"
#include "kit/interface/ControlLook.h"
#include "kit/interface/View.h"
#include "kit/interface/Window.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

constexpr float kMargin = 12;
constexpr float kButtonGap = 8;
constexpr uint32 kPressed = FourCC("_alB");
constexpr uint32 kAlertWindowFlags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE;

// A trailing newline adds no line, but blank lines inside the text are kept: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives one empty line, so the height computed from the count is never
// zero.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// The text, one line under the other.
class AlertText : public BView {
public:
    // lines_ is built from text_, not from the parameter, which has been moved from by then. This
    // relies on text_ being declared before lines_.
    AlertText(BRect frame, std::string text, float lineHeight)
        : BView(frame, kAlertTextName, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
          text_(std::move(text)),
          lines_(Lines(text_)),
          lineHeight_(lineHeight) {}

    const std::string& Text() const { return text_; }

    void AttachedToWindow() override { look::AdoptParentColors(this); }

    void Draw(BRect updateRect) override {
        (void)updateRect;
        font_height height;
        GetFontHeight(&height);
        SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
        // DrawString places text by its baseline, so each line is lowered by the ascent: with a
        // line height of 15 and an ascent of 11.2 the baselines are 12, 27, 42.
        for (size_t i = 0; i < lines_.size(); ++i)
            DrawString(lines_[i].c_str(),
                       BPoint(0, static_cast<float>(i) * lineHeight_ + std::ceil(height.ascent)));
    }

private:
    std::string text_;
    std::vector<std::string> lines_;
    float lineHeight_;
};

class AlertWindow : public BWindow {
public:
    AlertWindow(BRect frame, const AlertRequest& request, std::shared_ptr<std::promise<int32>> answer)
        : BWindow(frame, request.title.c_str(), B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
                  kAlertWindowFlags),
          answer_(std::move(answer)) {}

    // Covers a window destroyed without an answer. The caller keeps its own reference to the
    // promise, so no broken promise would wake it and it would wait forever.
    ~AlertWindow() override { Answer(0); }

    void MessageReceived(BMessage* message) override {
        if (message->what != kPressed) {
            BWindow::MessageReceived(message);
            return;
        }
        // The index is recorded before Quit(), so a later Answer(0) from the destructor cannot
        // replace it.
        Answer(message->GetInt32("index", 0));
        Quit();
    }

    bool QuitRequested() override {
        Answer(0);
        return true;
    }

private:
    void Answer(int32 index) {
        // The first answer wins; a second set_value on the same promise would throw.
        if (answered_) return;
        answered_ = true;
        answer_->set_value(index);
    }

    std::shared_ptr<std::promise<int32>> answer_;
    bool answered_ = false;
};

// The panel that fills the window: the text above, the buttons below.
BView* BuildPanel(const AlertRequest& request, BPoint* size) {
    // The frame is provisional: the view is needed now to measure text in its font, and gets its
    // real size at the end.
    auto* panel = new BView(BRect(0, 0, 10, 10), "_alert_panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    panel->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    font_height height;
    panel->GetFontHeight(&height);
    const float lineHeight = std::ceil(height.ascent + height.descent + height.leading);
    const std::vector<std::string> lines = Lines(request.text);
    float textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, std::ceil(panel->StringWidth(line.c_str())));
    const float textHeight = lineHeight * static_cast<float>(lines.size());
    // Rectangles include their right and bottom edges, hence the minus ones. The minimum width of
    // 1 keeps the frame valid when the text is empty.
    panel->AddChild(new AlertText(
        BRect(kMargin, kMargin, kMargin + std::max(1.0f, textWidth) - 1, kMargin + textHeight - 1),
        request.text, lineHeight));

    std::vector<BButton*> buttons;
    float rowWidth = 0;
    float rowHeight = 0;
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        auto* message = new BMessage(kPressed);
        message->AddInt32("index", static_cast<int32>(i));
        const std::string name = kAlertButtonPrefix + std::to_string(i);
        auto* button = new BButton(BRect(0, 0, 1, 1), name.c_str(), request.buttons[i].c_str(), message);
        float w = 0;
        float h = 0;
        button->GetPreferredSize(&w, &h);
        button->ResizeTo(w, h);
        // A preferred width w is an extent that covers w + 1 pixels, and the gap goes before each
        // button but the first: two buttons of 60 make 61 + 8 + 61 = 130.
        rowWidth += w + 1 + (i ? kButtonGap : 0);
        rowHeight = std::max(rowHeight, h + 1);
        buttons.push_back(button);
    }
    // The wider of text and button row sets the width. Text of 200 and a row of 130 give 224, so
    // the row starts at 224 - 12 - 130 = 82 and ends at the right margin.
    const float width = std::ceil(std::max(textWidth, rowWidth)) + 2 * kMargin;
    const float rowTop = kMargin + textHeight + kMargin;
    float x = width - kMargin - rowWidth;
    for (BButton* button : buttons) {
        button->MoveTo(x, rowTop);
        x += button->Bounds().Width() + 1 + kButtonGap;
        panel->AddChild(button);
    }
    *size = BPoint(width, rowTop + rowHeight + kMargin);
    panel->ResizeTo(size->x - 1, size->y - 1);
    return panel;
}

}  // namespace

std::string AlertWindowText(const BWindow* window) {
    // The cast also rejects a view that has this name but another class.
    const auto* text = window ? dynamic_cast<const AlertText*>(window->FindView(kAlertTextName)) : nullptr;
    return text ? text->Text() : std::string();
}

int32 RunAlertWindow(const AlertRequest& request) {
    BPoint size;
    BView* panel = BuildPanel(request, &size);
    // Centred as the screen shows it, zoom included.
    const BRect screen = CurrentScreen().Frame();
    // The panel is measured in unzoomed units but the screen in its own, so only the centring
    // scales the size: a 1024 wide screen, a 224 wide panel and zoom 2 give (1024 - 448) / 2 =
    // 288.
    const auto zoom = static_cast<float>(std::max<int32>(1, CurrentScreen().WindowZoom()));
    const float left = std::floor(screen.left + (screen.Width() + 1 - size.x * zoom) / 2);
    const float top = std::floor(screen.top + (screen.Height() + 1 - size.y * zoom) / 2);
    auto answer = std::make_shared<std::promise<int32>>();
    std::future<int32> chosen = answer->get_future();
    auto* window = new AlertWindow(BRect(left, top, left + size.x - 1, top + size.y - 1), request, answer);
    window->AddChild(panel);
    // BuildPanel adds the text first and the buttons in order after it, so the last child is the
    // last button.
    if (BView* last = panel->ChildAt(panel->CountChildren() - 1)) last->MakeFocus(true);
    window->Show();
    // The window is not used after Show(), since an answer may already have closed it.
    return chosen.get();
}

}  // namespace kit

}  // namespace pyrewick_kit
