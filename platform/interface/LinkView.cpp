/*
 * Shows text and a link in a rich text label used on the GUI thread, while the view keeps the
 * strings. SetText stores the strings first and then posts the finished markup to the label.
 * Activation travels the other way: clicks through linkActivated and keys through an event filter
 * both end in PostLink, and _WidgetEvent turns the posted event into an invocation if the link is
 * still the current one.
 */
#include "LinkView.h"

#include <QKeyEvent>
#include <QLabel>

#include "BWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"

namespace {

constexpr uint32 kLinkActivated = FourCC("_qLA");
constexpr char kLinkField[] = "link";

void PostLink(ViewWidget* widget, const QString& link) {
    BMessage event(kLinkActivated);
    event.AddString(kLinkField, link.toStdString().c_str());
    widget->PostEvent(std::move(event));
}

// Enter or Space on a label that holds the keyboard opens its link, as a click on it does.
class LinkKeys : public QObject {
public:
    // The label is the filter's QObject parent as well as its subject, so the filter is deleted
    // with it.
    LinkKeys(QLabel* label, ViewWidget* widget) : QObject(label), fLabel(label), fWidget(widget) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        const QString link = fLabel->property("link").toString();
        // With no link the key is not consumed and goes on to the label.
        if (link.isEmpty()) return false;
        PostLink(fWidget, link);
        return true;
    }

private:
    QLabel* fLabel;
    ViewWidget* fWidget;
};

}  // namespace

LinkView::LinkView(BRect frame, const char* name, BMessage* message, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, nullptr) {
    fLabel = GuiThread::Create<QLabel>([widget = _Widget()](QLabel* label) {
        widget->SetAccessibleRole(QAccessible::StaticText);
        widget->SetContent(label);
        label->setTextFormat(Qt::RichText);
        // Left off, so that the label emits linkActivated instead of opening the address by
        // itself.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setFocusPolicy(Qt::NoFocus);
        QObject::connect(label, &QLabel::linkActivated, label,
                         [widget](const QString& link) { PostLink(widget, link); });
        label->installEventFilter(new LinkKeys(label, widget));
    });
}

LinkView::~LinkView() = default;

void LinkView::AttachedToWindow() {
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    if (!Messenger().IsValid()) SetTarget(Window());
}

void LinkView::SetText(const char* text, const char* link) {
    std::string newText = text != nullptr ? text : "";
    std::string newLink = link != nullptr ? link : "";
    if (newText == fText && newLink == fLink) return;
    fText = std::move(newText);
    fLink = std::move(newLink);
    fLine = fText + fLink;
    // The texts are markup-escaped, so neither can add a link or change the one there is.
    QString markup = StringToQt(fText.c_str()).toHtmlEscaped();
    if (!fLink.empty()) {
        const QString address = StringToQt(fLink.c_str()).toHtmlEscaped();
        markup += "<a href=\"" + address + "\">" + address + "</a>";
    }
    // The task carries strings of its own, so the GUI thread never reads fText or fLink.
    GuiThread::Post([label = fLabel, markup, link = StringToQt(fLink.c_str())] {
        const bool linked = !link.isEmpty();
        label->setText(markup);
        // LinkKeys reads this property; setting it in the same task as the markup keeps the keys
        // on the address the label shows.
        label->setProperty("link", link);
        label->setTextInteractionFlags(linked ? Qt::LinksAccessibleByMouse |
                                                    Qt::LinksAccessibleByKeyboard
                                              : Qt::NoTextInteraction);
        // Comes after the interaction flags, because setting those makes the label pick a focus
        // policy too.
        label->setFocusPolicy(linked ? Qt::StrongFocus : Qt::NoFocus);
    });
    _PushAccessibleName();
}

const char* LinkView::Text() const { return fLine.c_str(); }

const char* LinkView::Link() const { return fLink.c_str(); }

// A click queued before the link changed names the old address: it is not the one shown, so it
// opens nothing.
void LinkView::_WidgetEvent(BMessage* event) {
    const char* link = nullptr;
    if (event->what != kLinkActivated || event->FindString(kLinkField, &link) != B_OK ||
        fLink.empty() || fLink != link)
        return;
    if (Message() == nullptr) return;
    // The address goes into a copy, so the view's own message does not gather another "link" with
    // each click.
    BMessage invoked(*Message());
    invoked.AddString(kLinkField, fLink.c_str());
    Invoke(&invoked);
}

std::string LinkView::_DefaultAccessibleName() const { return fLine; }
