#include "BAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "BButton.h"
#include "BInvoker.h"
#include "BScreen.h"
#include "BView.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace {

constexpr uint32 kButtonPressed = FourCC("_qAB");
constexpr float kWidth = 309;  // 310 pixels
constexpr float kMargin = 10;
constexpr float kIconSpace = 52;
constexpr float kButtonHeight = 23;
constexpr float kButtonSpacing = 9;
constexpr float kUsualButtonWidth = 74;

QStyle::StandardPixmap IconOf(alert_type type) {
    switch (type) {
        case B_STOP_ALERT:
            return QStyle::SP_MessageBoxCritical;
        case B_WARNING_ALERT:
            return QStyle::SP_MessageBoxWarning;
        case B_IDEA_ALERT:
            return QStyle::SP_MessageBoxQuestion;
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

// Where Go's thread waits; shared, so that an alert quit by someone else still wakes it.
struct Outcome {
    std::mutex mutex;
    std::condition_variable decided;
    bool done = false;
    int32 which = -1;

    void Decide(int32 index) {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        which = index;
        decided.notify_all();
    }
};

}  // namespace

struct BAlert::Data {
    std::string text;
    alert_type type;
    std::vector<BButton*> buttons;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    std::unique_ptr<BInvoker> invoker;
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kWidth, 100), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fAlertData(std::make_unique<Data>()) {
    Data& d = *fAlertData;
    d.text = text != nullptr ? text : "";
    d.type = type;

    // The text's height at the alert's width decides the window's height.
    float textLeft = type == B_EMPTY_ALERT ? kMargin : kIconSpace;
    float textWidth = kWidth - textLeft - kMargin;
    float textHeight = GuiThread::Call([&] {
        QLabel probe(StringToQt(d.text.c_str()));
        probe.setWordWrap(true);
        probe.setFont(FontToQt(*be_plain_font));
        return float(probe.heightForWidth(int(textWidth + 1)));
    });
    float contentHeight = std::max(textHeight, type == B_EMPTY_ALERT ? 0.0f : 32.0f);
    float height = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;

    BView* background =
        new BView(BRect(0, 0, kWidth, height), "TextView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    GuiThread::Call([widget = background->_Widget(), &d, textLeft, textWidth, contentHeight] {
        auto* content = new QWidget;
        if (d.type != B_EMPTY_ALERT) {
            auto* icon = new QLabel(content);
            icon->setPixmap(QApplication::style()->standardIcon(IconOf(d.type)).pixmap(32, 32));
            icon->setGeometry(int(kMargin), int(kMargin), 32, 32);
        }
        auto* label = new QLabel(StringToQt(d.text.c_str()), content);
        label->setObjectName("text");
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(int(textLeft), int(kMargin), int(textWidth + 1), int(contentHeight + 1));
        widget->SetContent(content);
    });

    // Buttons from the right edge leftwards, the last one rightmost.
    std::vector<const char*> labels;
    for (const char* label : {button0, button1, button2})
        if (label != nullptr) labels.push_back(label);
    std::vector<float> widths;
    for (const char* label : labels) {
        float labelWidth = be_plain_font->StringWidth(label) + 20;
        widths.push_back(width == B_WIDTH_FROM_LABEL ? labelWidth
                                                     : std::max(kUsualButtonWidth, labelWidth));
    }
    if (width == B_WIDTH_FROM_WIDEST && !widths.empty()) {
        float widest = *std::max_element(widths.begin(), widths.end());
        std::fill(widths.begin(), widths.end(), widest);
    }
    float right = kWidth - kMargin;
    float top = height - kMargin - kButtonHeight;
    std::vector<BButton*> buttons(labels.size());
    for (size_t i = labels.size(); i-- > 0;) {
        BRect frame(right - widths[i], top, right, top + kButtonHeight);
        BMessage* message = new BMessage(kButtonPressed);
        message->AddInt32("which", int32(i));
        buttons[i] = new BButton(frame, "_b", labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        right = frame.left - kButtonSpacing;
    }
    Lock();
    AddChild(background);
    for (BButton* button : buttons) {
        background->AddChild(button);
        button->SetTarget(this);
    }
    if (!buttons.empty()) buttons.back()->MakeDefault(true);
    Unlock();
    // A screen reader reads the alert as a dialog named by its text. With one button, Escape
    // presses it: that button is all there is to dismiss the alert with.
    ViewWidget* only = buttons.size() == 1 ? buttons.front()->_Widget() : nullptr;
    GuiThread::Post([window = _Widget(), text = StringToQt(d.text.c_str()), only] {
        window->setAccessibleName(text);
        window->SetEscapeButton(only != nullptr ? qobject_cast<QPushButton*>(only->Content())
                                                : nullptr);
    });
    d.buttons = std::move(buttons);

    ResizeTo(kWidth, height);
    BRect screen = BScreen(this).Frame();
    MoveTo(std::floor(screen.left + (screen.Width() - kWidth) / 2),
           std::floor(screen.top + (screen.Height() - height) / 3));
}

BAlert::~BAlert() { fAlertData->outcome->Decide(-1); }

int32 BAlert::Go() {
    std::shared_ptr<Outcome> outcome = fAlertData->outcome;
    BMessenger self(this);
    Show();
    int32 which;
    {
        std::unique_lock lock(outcome->mutex);
        outcome->decided.wait(lock, [&outcome] { return outcome->done; });
        which = outcome->which;
    }
    // Quit unless someone else has quit the alert meanwhile.
    BLooper* looper = nullptr;
    if (which >= 0 && self.LockTarget() && self.Target(&looper) != nullptr) looper->Quit();
    return which;
}

status_t BAlert::Go(BInvoker* invoker) {
    Lock();
    fAlertData->invoker.reset(invoker);
    Unlock();
    Show();
    return B_OK;
}

BButton* BAlert::ButtonAt(int32 index) const {
    if (index < 0 || size_t(index) >= fAlertData->buttons.size()) return nullptr;
    return fAlertData->buttons[size_t(index)];
}

int32 BAlert::CountButtons() const { return int32(fAlertData->buttons.size()); }
const char* BAlert::Text() const { return fAlertData->text.c_str(); }
alert_type BAlert::Type() const { return fAlertData->type; }

// In the alert's thread: a button was pressed.
void BAlert::MessageReceived(BMessage* message) {
    if (message->what != kButtonPressed) {
        BWindow::MessageReceived(message);
        return;
    }
    int32 which = -1;
    message->FindInt32("which", &which);
    Hide();
    if (fAlertData->invoker != nullptr) {
        BMessage* invocation = fAlertData->invoker->Message();
        if (invocation != nullptr) {
            BMessage copy(*invocation);
            copy.AddInt32("which", which);
            fAlertData->invoker->Invoke(&copy);
        }
        fAlertData->outcome->Decide(which);
        Quit();
        return;
    }
    fAlertData->outcome->Decide(which);
}

bool BAlert::QuitRequested() { return false; }
