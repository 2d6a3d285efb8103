#include "BAlert.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "BApplication.h"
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
constexpr uint32 kDiscard = FourCC("_qAD");  // a refused or dismissed alert quits on its own thread
constexpr float kWidth = 309;                // 310 pixels
// A text that would take more lines than this at the usual width gets the wide alert.
constexpr int kMostUsualLines = 6;
constexpr float kWideWidth = 479;
// The text never takes more of the screen's height than this.
constexpr float kMostTextShare = 0.6f;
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

// The alert's text: lines break at word boundaries, and inside a word too long for a line (an
// address, a status line), so nothing runs past the alert's edge. A text taller than the room it
// is given ends in an ellipsis on its last line that fits. A label still, for what reads it.
class AlertText : public QLabel {
public:
    AlertText(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setObjectName("text");
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The height the whole text takes at width pixels.
    static float HeightFor(const QString& text, const QFont& font, float width) {
        QTextLayout layout(Shaped(text), font);
        return float(std::ceil(Lay(&layout, width)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        QTextLayout layout(Shaped(text()), font());
        Lay(&layout, float(width()));
        const QFontMetricsF metrics(font());
        for (int i = 0; i < layout.lineCount(); i++) {
            const QTextLine line = layout.lineAt(i);
            const bool lastFitting =
                i + 1 < layout.lineCount() && layout.lineAt(i + 1).rect().bottom() > height();
            if (!lastFitting) {
                line.draw(&painter, QPointF(0, 0));
                continue;
            }
            const QString rest =
                layout.text().mid(line.textStart()).replace(QChar::LineSeparator, ' ');
            painter.drawText(QPointF(0, line.y() + line.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, width()));
            break;
        }
    }

private:
    // Line ends become line separators, which the layout breaks at.
    static QString Shaped(QString text) { return text.replace('\n', QChar::LineSeparator); }

    // Lays the text out in lines of width pixels; returns its height.
    static qreal Lay(QTextLayout* layout, float width) {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return y;
    }
};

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

// The alerts whose Go waits for an answer, so that DismissWaiting reaches them; the mutex is a
// leaf.
struct WaitingAlerts {
    std::mutex mutex;
    std::vector<BMessenger> alerts;
};

WaitingAlerts& Waiting() {
    static WaitingAlerts* waiting = new WaitingAlerts;
    return *waiting;
}

// Lists one alert for as long as its Go waits.
class WaitingEntry {
public:
    explicit WaitingEntry(const BMessenger& alert) : fAlert(alert) {
        std::lock_guard lock(Waiting().mutex);
        Waiting().alerts.push_back(fAlert);
    }
    ~WaitingEntry() {
        std::lock_guard lock(Waiting().mutex);
        std::vector<BMessenger>& alerts = Waiting().alerts;
        alerts.erase(std::find(alerts.begin(), alerts.end(), fAlert));
    }
    WaitingEntry(const WaitingEntry&) = delete;
    WaitingEntry& operator=(const WaitingEntry&) = delete;

private:
    BMessenger fAlert;
};

}  // namespace

struct BAlert::Data {
    std::string text;
    alert_type type;
    std::vector<BButton*> buttons;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    std::unique_ptr<BInvoker> invoker;
    // Shown by Go with an invoker, null included: nobody waits, so the alert quits itself.
    bool detached = false;
    bool refused = false;  // made once the application's quit had begun: never laid out or shown
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kWidth, 100), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, _Unlisted{}),
      fAlertData(std::make_unique<Data>()) {
    Data& d = *fAlertData;
    d.text = text != nullptr ? text : "";
    d.type = type;
    // Nobody would answer it, and the GUI thread, which laying it out waits for, may be gone.
    d.refused = BApplication::_IsQuitting();
    if (d.refused) return;

    // The text's height decides the window's height: a long text gets a wider alert, and a
    // very long one no more of the screen than its share.
    const float screenHeight = BScreen().Frame().Height() + 1;
    float textLeft = type == B_EMPTY_ALERT ? kMargin : kIconSpace;
    auto [frameWidth, textHeight] = GuiThread::Call([&d, textLeft, screenHeight] {
        const QString text = StringToQt(d.text.c_str());
        const QFont font = FontToQt(*be_plain_font);
        const float lineHeight = float(QFontMetricsF(font).lineSpacing());
        float alertWidth = kWidth;
        float height = AlertText::HeightFor(text, font, alertWidth - textLeft - kMargin + 1);
        if (height > kMostUsualLines * lineHeight) {
            alertWidth = kWideWidth;
            height = AlertText::HeightFor(text, font, alertWidth - textLeft - kMargin + 1);
        }
        const float most = std::max(lineHeight, std::floor(screenHeight * kMostTextShare));
        return std::pair(alertWidth, std::min(height, most));
    });
    float textWidth = frameWidth - textLeft - kMargin;
    float contentHeight = std::max(textHeight, type == B_EMPTY_ALERT ? 0.0f : 32.0f);
    float height = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;

    // Made at the alert's final size; it must not follow the window's growth from its first
    // frame to that size, which the window thread applies only once the alert is shown.
    BView* background = new BView(BRect(0, 0, frameWidth, height), "TextView",
                                  B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    GuiThread::Call([widget = background->_Widget(), &d, textLeft, textWidth, textHeight] {
        auto* content = new QWidget;
        if (d.type != B_EMPTY_ALERT) {
            auto* icon = new QLabel(content);
            icon->setPixmap(QApplication::style()->standardIcon(IconOf(d.type)).pixmap(32, 32));
            icon->setGeometry(int(kMargin), int(kMargin), 32, 32);
        }
        auto* label = new AlertText(StringToQt(d.text.c_str()), content);
        label->setFont(FontToQt(*be_plain_font));
        label->setGeometry(int(textLeft), int(kMargin), int(textWidth + 1), int(textHeight + 1));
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
    float right = frameWidth - kMargin;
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

    // The window shows the program's name; the title given stays the window's name.
    if (be_app != nullptr && be_app->DisplayName()[0] != '\0') SetTitle(be_app->DisplayName());
    ResizeTo(frameWidth, height);
    BRect screen = BScreen(this).Frame();
    MoveTo(std::floor(screen.left + (screen.Width() - frameWidth) / 2),
           std::floor(screen.top + (screen.Height() - height) / 3));
}

BAlert::~BAlert() { fAlertData->outcome->Decide(-1); }

int32 BAlert::Go() {
    std::shared_ptr<Outcome> outcome = fAlertData->outcome;
    BMessenger self(this);
    // Listed before it shows, so that a dismissal meanwhile reaches it.
    WaitingEntry waiting(self);
    if (!_Open()) return -1;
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

void BAlert::DismissWaiting() {
    std::vector<BMessenger> alerts;
    {
        std::lock_guard lock(Waiting().mutex);
        alerts = Waiting().alerts;
    }
    for (const BMessenger& alert : alerts) alert.SendMessage(kDiscard);
}

status_t BAlert::Go(BInvoker* invoker) {
    Lock();
    fAlertData->invoker.reset(invoker);
    fAlertData->detached = true;
    Unlock();
    _Open();
    return B_OK;
}

// Shows the alert among the application's windows or, once the quit has begun, lets it go as
// if the quit sequence had quit it. The lock, held until the looper runs, keeps a quit sequence
// that finds the alert in the list from deleting it under Show. A refused alert is deleted by
// its own thread, as a window that quits itself: deleting a window waits for the GUI thread,
// which the caller must not do (the GUI may have stopped), and on the GUI thread itself it would
// run ahead of what the deletion queues there.
bool BAlert::_Open() {
    Lock();
    const bool open =
        !fAlertData->refused && BApplication::_RegisterWindowUnlessQuitting(this, this);
    if (open) {
        Show();
    } else {
        Run();
        PostMessage(kDiscard);
    }
    Unlock();
    return open;
}

void BAlert::SetShortcut(int32 index, char shortcut) {
    BButton* button = ButtonAt(index);
    if (button == nullptr || shortcut != B_ESCAPE) return;
    GuiThread::Post([window = _Widget(), widget = button->_Widget()] {
        window->SetEscapeButton(qobject_cast<QPushButton*>(widget->Content()));
    });
}

BButton* BAlert::ButtonAt(int32 index) const {
    if (index < 0 || size_t(index) >= fAlertData->buttons.size()) return nullptr;
    return fAlertData->buttons[size_t(index)];
}

int32 BAlert::CountButtons() const { return int32(fAlertData->buttons.size()); }
const char* BAlert::Text() const { return fAlertData->text.c_str(); }
alert_type BAlert::Type() const { return fAlertData->type; }

// In the alert's thread: a button was pressed, or a refused alert goes.
void BAlert::MessageReceived(BMessage* message) {
    if (message->what == kDiscard) {
        Quit();
        return;
    }
    if (message->what != kButtonPressed) {
        BWindow::MessageReceived(message);
        return;
    }
    int32 which = -1;
    message->FindInt32("which", &which);
    Hide();
    if (fAlertData->detached) {
        BMessage* invocation =
            fAlertData->invoker != nullptr ? fAlertData->invoker->Message() : nullptr;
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
