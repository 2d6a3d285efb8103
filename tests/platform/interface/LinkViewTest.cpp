/*
 * Checks a LinkView from both sides: what the QLabel inside its widget shows, and which messages a
 * click or Enter on the link sends to the window. The fixture gives each test a shown window
 * holding one view without text, so a test sets the text first. Calls that change the view hold
 * the window's lock, while label reads and simulated input run through GuiThread::Call. Delivered
 * then settles the window before its messages are counted.
 */
#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "ControlTestWindow.h"
#include "DeliveredMessages.h"
#include "LinkView.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

constexpr uint32 kMsgOpen = FourCC("open");

// The label's state copied out in one GUI task, so that the test thread can check it without
// touching the widget.
struct Shown {
    QString plain;
    bool focusable;
    bool hasAnchor;
};

Shown ShownBy(LinkView* view) {
    return GuiThread::Call([widget = view->_Widget()] {
        auto* label = static_cast<QLabel*>(widget->Content());
        QTextDocument document;
        // The label holds HTML; parsing it gives back what a reader sees, with tags dropped and
        // escapes such as &lt; turned into characters again. The anchor check reads the raw HTML
        // instead, where an escaped "<a " does not match.
        document.setHtml(label->text());
        return Shown{document.toPlainText(), label->focusPolicy() != Qt::NoFocus,
                     label->text().contains("<a ")};
    });
}

// A click where the link starts, just after the text before it.
void ClickAfter(LinkView* view, const char* before) {
    GuiThread::Call([widget = view->_Widget(), before = QString(before)] {
        auto* label = static_cast<QLabel*>(widget->Content());
        // The width of the text before the link, in the label's own font, plus 6 pixels to land
        // inside the link rather than on its edge.
        const int x = QFontMetrics(label->font()).horizontalAdvance(before) + 6;
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, label->height() / 2));
    });
}

class LinkViewTest : public testing::Test {
protected:
    void SetUp() override {
        window = new ControlTestWindow();
        view = new LinkView(BRect(10, 10, 389, 29), "note", new BMessage(kMsgOpen));
        BAutolock lock(window);
        window->fBackground->AddChild(view);
        window->Show();
    }
    void TearDown() override { window->Close(); }
    void SetText(const char* text, const char* link) {
        BAutolock lock(window);
        view->SetText(text, link);
    }

    ControlTestWindow* window = nullptr;
    LinkView* view = nullptr;
};

TEST_F(LinkViewTest, AClickOnTheLinkInvokesItWithTheAddress) {
    // The address holds &, < and >, so escaping that is left out or done twice would change the
    // shown text or the address in the message.
    SetText("Posted: ", "https://example.org/a?b=1&c=<2>");
    EXPECT_EQ(ShownBy(view).plain, "Posted: https://example.org/a?b=1&c=<2>");
    EXPECT_TRUE(ShownBy(view).focusable);
    {
        BAutolock lock(window);
        EXPECT_STREQ(view->Text(), "Posted: https://example.org/a?b=1&c=<2>");
        ASSERT_EQ(WindowSnapshot::SavePng(window, "link-view.png"), B_OK);
    }
    EXPECT_EQ(GuiThread::Call([widget = view->_Widget()] {
                  return QAccessible::queryAccessibleInterface(widget->NamedWidget())
                      ->text(QAccessible::Name);
              }),
              "Posted: https://example.org/a?b=1&c=<2>");
    ClickAfter(view, "Posted: ");
    const std::vector<BMessage> delivered = Delivered(window);
    ASSERT_EQ(delivered.size(), 1u);
    const char* link = nullptr;
    ASSERT_EQ(delivered[0].what, kMsgOpen);
    ASSERT_EQ(delivered[0].FindString("link", &link), B_OK);
    EXPECT_STREQ(link, "https://example.org/a?b=1&c=<2>");
}

// Tab puts the keyboard on the link, and Enter opens it, as a click does.
TEST_F(LinkViewTest, TheKeyboardReachesTheLinkAndEnterInvokesIt) {
    SetText("Posted: ", "http://example.org/1.html");
    GuiThread::Call([widget = view->_Widget()] {
        auto* label = static_cast<QLabel*>(widget->Content());
        FocusOn(label);
        QTest::keyClick(label, Qt::Key_Return);
    });
    const std::vector<BMessage> delivered = Delivered(window);
    ASSERT_EQ(delivered.size(), 1u);
    const char* link = nullptr;
    ASSERT_EQ(delivered[0].FindString("link", &link), B_OK);
    EXPECT_STREQ(link, "http://example.org/1.html");
}

// Markup in the text shows as text, and a line without a link takes no click and no keyboard.
TEST_F(LinkViewTest, TextIsNeverMarkupAndALineWithoutALinkInvokesNothing) {
    // Here the text itself looks like a link: taken as markup, it would show just "Posted" and
    // give the label an anchor.
    SetText("<a href=\"http://evil/\">Posted</a> ", "");
    const Shown shown = ShownBy(view);
    EXPECT_EQ(shown.plain, "<a href=\"http://evil/\">Posted</a> ");
    EXPECT_FALSE(shown.hasAnchor);
    EXPECT_FALSE(shown.focusable);
    ClickAfter(view, "<a");
    EXPECT_TRUE(Delivered(window).empty());
}

}  // namespace
