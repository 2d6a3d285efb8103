/*
 * Types into real Qt widgets and checks what the Be-style controls in front of them report: a
 * one-line BTextControl field and a multi-line BTextView. Key presses and widget queries run on
 * the GUI thread through GuiThread::Call, while the window's own thread takes up the resulting
 * edits later. The tests therefore call Settle with the window unlocked before they read typed
 * text or messages, then lock the window to look at the control. Text set by the program, wrapping
 * and line measures are checked on both sides, in the view and in its widget.
 */
#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "ViewWidget.h"

namespace {

constexpr uint32 kMsgPort = FourCC("bx08");
constexpr uint32 kMsgWait = FourCC("bx11");
constexpr uint32 kMsgTyping = FourCC("typd");

// The cast is unchecked. It holds because the text view inside a BTextControl is backed by a
// QLineEdit, while a BTextView standing alone is backed by a QTextEdit and needs EditorOf.
QLineEdit* FieldOf(BTextControl* control) {
    return static_cast<QLineEdit*>(control->TextView()->_Widget()->Content());
}

QTextEdit* EditorOf(BTextView* view) { return static_cast<QTextEdit*>(view->_Widget()->Content()); }

// The Settings window's two fields: the one under test and one to move the focus to.
struct TwoFields {
    ControlTestWindow* window = new ControlTestWindow;
    BTextControl* port =
        new BTextControl(BRect(11, 78, 319, 97), "tc", "Port #", "", new BMessage(kMsgPort));
    BTextControl* wait =
        new BTextControl(BRect(18, 135, 93, 154), "tc", "Wait ", "10", new BMessage(kMsgWait));

    // The controls are arranged before Show, without the lock. Once the window is up, the tests
    // lock it before they change a control or read its text.
    TwoFields() {
        port->SetDivider(50);
        wait->SetDivider(30);
        window->fBackground->AddChild(port);
        window->fBackground->AddChild(wait);
        window->Show();
    }
    ~TwoFields() { window->Close(); }
};

}  // namespace

// Each case types into the Port # field, then does what a user might do next; the field's
// message must go out once for a commit after a change and never without one.
TEST(TextControl, SendsItsMessageOnceWhenTheUserCommitsAChange) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<void(QLineEdit* port, QLineEdit* wait)> next;
        // Compared with all the messages the window received, so a duplicate fails as surely as a
        // missing one.
        size_t expectedMessages;
    };
    const Case cases[] = {
        {"Enter, then leaving", "8080",
         [](QLineEdit* port, QLineEdit* wait) {
             // Enter already commits "8080". The loss of focus that follows finds nothing new and
             // must stay silent.
             QTest::keyClick(port, Qt::Key_Return);
             FocusOn(wait);
         },
         1},
        {"leaving, coming back, leaving again", "8080",
         [](QLineEdit* port, QLineEdit* wait) {
             FocusOn(wait);
             // Coming back and leaving again changes no text, so only the first departure counts
             // as a commit.
             FocusOn(port);
             FocusOn(wait);
         },
         1},
        {"leaving without a change", "", [](QLineEdit*, QLineEdit* wait) { FocusOn(wait); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFields fields;
        GuiThread::Call([&] {
            QLineEdit* port = FieldOf(fields.port);
            FocusOn(port);
            // A failed ASSERT here returns from the lambda only; the test itself goes on to
            // Settle.
            ASSERT_TRUE(port->hasFocus());
            QTest::keyClicks(port, c.typed);
            c.next(port, FieldOf(fields.wait));
        });
        std::vector<std::string> codes = fields.window->Settle();
        ASSERT_EQ(codes.size(), c.expectedMessages);
        // Declared after fields, so it is destroyed first: the lock is released before ~TwoFields
        // closes the window, also on an early continue.
        BAutolock lock(fields.window);
        EXPECT_STREQ(fields.port->Text(), c.typed);
        if (c.expectedMessages == 0) continue;
        EXPECT_EQ(codes[0], "bx08");
        void* source = nullptr;
        EXPECT_EQ(fields.window->Received(0).FindPointer("source", &source), B_OK);
        // FindPointer yields a bare address, so the control is converted to its BView base first;
        // with several bases, that address can differ from the one of the whole object.
        EXPECT_EQ(source, static_cast<BView*>(fields.port));
    }
}

TEST(TextControl, ModificationMessageGoesOutOnEveryEditWithTheTextItLeft) {
    TwoFields fields;
    {
        BAutolock lock(fields.window);
        fields.port->SetModificationMessage(new BMessage(kMsgTyping));
    }
    GuiThread::Call([&] { QTest::keyClicks(FieldOf(fields.port), "80"); });
    // The exact list also shows that typing alone is no commit: no "bx08" appears among the codes.
    EXPECT_EQ(fields.window->Settle(), (std::vector<std::string>{"typd", "typd"}));
    // Each message tells its own edit's text, though both were handled after the second edit.
    const char* texts[] = {"8", "80"};
    for (size_t i = 0; i < 2; i++) {
        BMessage message = fields.window->Received(i);
        const char* text = nullptr;
        EXPECT_EQ(message.FindString(BTextControl::kEditedTextField, &text), B_OK);
        EXPECT_STREQ(text, texts[i]);
    }
}

TEST(TextControl, HiddenTypingShowsBulletsButTextIsWhatWasTyped) {
    TwoFields fields;
    {
        BAutolock lock(fields.window);
        fields.port->TextView()->HideTyping(true);
        EXPECT_TRUE(fields.port->TextView()->IsTypingHidden());
    }
    GuiThread::Call([&] {
        QLineEdit* field = FieldOf(fields.port);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, "s3cret");
    });
    // The control's text catches up only when the window thread has handled the keystrokes;
    // reading before this could miss some of them.
    fields.window->Settle();
    BAutolock lock(fields.window);
    EXPECT_STREQ(fields.port->Text(), "s3cret");
}

// A keystroke the window thread has not handled yet, followed by SetText from a thread holding
// the lock: the programmatic text wins in the member and on the screen alike.
TEST(TextControl, SetTextAfterAnUnhandledKeystrokeWins) {
    TwoFields fields;
    {
        // Holding the lock across both steps keeps the window thread from handling "x" before
        // SetText. Call waits for the GUI thread meanwhile, so the widget must be able to accept a
        // key without this lock.
        BAutolock lock(fields.window);
        GuiThread::Call([&] { QTest::keyClicks(FieldOf(fields.port), "x"); });
        fields.port->SetText("3128");
    }
    // The pending edit for "x" is handled here, and must not overwrite "3128" with its older text.
    fields.window->Settle();
    BAutolock lock(fields.window);
    EXPECT_STREQ(fields.port->Text(), "3128");
    EXPECT_EQ(GuiThread::Call([&] { return FieldOf(fields.port)->text().toStdString(); }), "3128");
    // Typing on goes on from the programmatic text.
    GuiThread::Call([&] { QTest::keyClicks(FieldOf(fields.port), "9"); });
    // The window thread needs the lock to handle "9", so it is given up around Settle and taken
    // again, which also leaves the guard a lock to release.
    fields.window->Unlock();
    fields.window->Settle();
    fields.window->Lock();
    EXPECT_STREQ(fields.port->Text(), "31289");
}

TEST(TextControl, FieldFillsFromTheDividerAndFollowsIt) {
    TwoFields fields;
    BAutolock lock(fields.window);
    BTextView* field = fields.port->TextView();
    EXPECT_EQ(field->Parent(), fields.port);
    // In the control's own coordinates: the left edge is the divider, and the right and bottom are
    // 319 - 11 = 308 and 97 - 78 = 19.
    EXPECT_EQ(field->Frame(), BRect(50, 0, 308, 19));
    fields.port->SetDivider(80);
    EXPECT_EQ(fields.port->Divider(), 80);
    EXPECT_EQ(field->Frame(), BRect(80, 0, 308, 19));
    fields.port->ResizeBy(20, 0);
    EXPECT_EQ(field->Frame(), BRect(80, 0, 328, 19));

    fields.port->SetEnabled(false);
    EXPECT_FALSE(GuiThread::Call([&] { return FieldOf(fields.port)->isEnabled(); }));
}

// Edits in the middle of the text must reach the same place in the hidden text, although the
// widget holds only bullets to tell them by.
TEST(TextView, HiddenTypingInAnEditorKeepsTheTypedTextBehindBullets) {
    auto* view = new BTextView(BRect(10, 10, 209, 109), "View", BRect(0, 0, 199, 99));
    auto* window = new ControlTestWindow;
    window->fBackground->AddChild(view);
    window->Show();
    {
        BAutolock lock(window);
        view->HideTyping(true);
    }
    GuiThread::Call([&] {
        QTextEdit* editor = EditorOf(view);
        FocusOn(editor);
        QTest::keyClicks(editor, "abc");
        // The caret now stands between b and c. Backspace removes b, leaving "ac", Delete removes
        // c, and the rest of the typing makes "ax", a line break and "d". The break is not masked.
        QTest::keyClick(editor, Qt::Key_Left);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, "x");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "d");
        EXPECT_EQ(editor->toPlainText().toStdString(), "\u2022\u2022\n\u2022");
    });
    window->Settle();
    {
        BAutolock lock(window);
        EXPECT_STREQ(view->Text(), "ax\nd");
        view->HideTyping(false);
    }
    EXPECT_EQ(GuiThread::Call([&] { return EditorOf(view)->toPlainText().toStdString(); }),
              "ax\nd");
    window->Close();
}

namespace {

// The lines the editor widget itself laid out, to hold CountLines against what the user sees.
int WidgetLineCount(BTextView* view) {
    return GuiThread::Call([view] {
        QTextDocument* document = EditorOf(view)->document();
        document->documentLayout()->documentSize();  // lays the whole document out
        int lines = 0;
        // A block is one paragraph, and its layout counts the lines it was wrapped into, so the
        // sum covers both wraps and line breaks.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    });
}

// A single paragraph with no line break, so every line beyond the first comes from wrapping.
constexpr char kEntry[] =
    "Today the rain stopped long enough for a walk along the river, and the herons were back "
    "on the old pier where they always stand when the water is low.";

}  // namespace

TEST(TextView, WordWrapFollowsTheTextRectangle) {
    auto* window = new ControlTestWindow;
    auto* view = new BTextView(BRect(8, 55, 107, 132), "View", BRect(0, 0, 90, 90),
                               B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    window->fBackground->AddChild(view);
    window->Show();
    // Locked by hand because Quit at the end is called with the lock held and ends the window; a
    // guard would outlive it.
    window->Lock();
    view->SetTextRect(view->Bounds());
    view->SetFontAndColor(be_plain_font, B_FONT_ALL);
    view->SetText(kEntry);
    int32 narrow = view->CountLines();
    EXPECT_GT(narrow, 3);
    EXPECT_EQ(WidgetLineCount(view), narrow);

    view->ResizeTo(349, 77);
    EXPECT_EQ(view->CountLines(), narrow) << "the text rectangle, not the frame, sets the width";
    view->SetTextRect(view->Bounds());
    int32 wide = view->CountLines();
    EXPECT_LT(wide, narrow);
    EXPECT_GT(wide, 0);
    EXPECT_EQ(WidgetLineCount(view), wide);
    // Bounds running from 0 to 349 include both edges, which makes 350 pixels of room.
    for (int32 line = 0; line < wide; ++line) EXPECT_LE(view->LineWidth(line), 350);

    view->SetWordWrap(false);
    EXPECT_EQ(view->CountLines(), 1);
    EXPECT_EQ(WidgetLineCount(view), 1);
    EXPECT_GT(view->LineWidth(0), 350);
    window->Quit();
}

// The measures the bubble help sizes its window by.
TEST(TextView, LinesWidthsAndHeightsOfUnwrappedText) {
    auto* window = new ControlTestWindow;
    auto* view = new BTextView(BRect(0, 0, 50, 50), "", BRect(2, 2, 48, 48), B_FOLLOW_ALL_SIDES,
                               B_WILL_DRAW);
    window->fBackground->AddChild(view);
    window->Show();
    window->Lock();
    view->MakeEditable(false);
    view->MakeSelectable(false);
    view->SetWordWrap(false);
    EXPECT_FALSE(view->IsEditable());
    EXPECT_FALSE(view->IsSelectable());
    EXPECT_FALSE(GuiThread::Call([view] { return EditorOf(view)->focusPolicy() != Qt::NoFocus; }));

    EXPECT_EQ(view->CountLines(), 1) << "an empty text is one empty line";
    EXPECT_EQ(view->LineWidth(0), 0);
    // The height of one line in the plain font, used below as the unit for the expected heights.
    float lineHeight = view->TextHeight(0, 0);
    EXPECT_GT(lineHeight, 0);

    view->SetText("Get the Current Trackname\nfrom Soundplay\n");
    struct Case {
        int32 start, end;
        float lines;
    };
    // Line numbers include both ends, so 1 to 2 is two lines. The final line break opens an empty
    // third line. An end past the text is cut to the last line and a negative start to the first,
    // but a reversed range or a start past the end has no height.
    for (Case c : {Case{0, 2000000, 3}, Case{0, 0, 1}, Case{1, 2, 2}, Case{-5, 0, 1}, Case{2, 1, 0},
                   Case{7, 9, 0}}) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_FLOAT_EQ(view->TextHeight(c.start, c.end), c.lines * lineHeight);
    }
    EXPECT_EQ(view->CountLines(), 3);
    EXPECT_GT(view->LineWidth(0), view->LineWidth(1));
    EXPECT_GT(view->LineWidth(1), 0);
    EXPECT_EQ(view->LineWidth(2), 0);
    // Line numbers outside the text give a width of 0 instead of failing.
    EXPECT_EQ(view->LineWidth(3), 0);
    EXPECT_EQ(view->LineWidth(-1), 0);

    BFont big(be_plain_font);
    big.SetSize(24);
    float narrowWidth = view->LineWidth(0);
    // The new size applies to text already set, so the same line grows wider and taller.
    view->SetFontAndColor(&big, B_FONT_SIZE);
    EXPECT_GT(view->LineWidth(0), narrowWidth);
    EXPECT_GT(view->TextHeight(0, 0), lineHeight);
    window->Quit();
}

TEST(TextView, InsertAndDeleteClampToTheText) {
    auto* view = new BTextView(BRect(0, 0, 99, 99), "View", BRect(0, 0, 99, 99));
    view->SetText("journal", 4);
    EXPECT_STREQ(view->Text(), "jour");
    // Offset 99 is cut to the end of "jour", and length -1 takes the whole string, giving
    // "journey".
    view->Insert(99, "ney", -1);
    view->Insert(0, "a ", 2);
    view->Insert("!");
    EXPECT_STREQ(view->Text(), "a journey!");
    // The end offset is excluded: this removes just the space, giving "ajourney!". The next call
    // starts at 0 instead of -3 and drops the "a", and the last one cuts "journey!" from offset 5
    // to its end.
    view->Delete(1, 2);
    view->Delete(-3, 1);
    view->Delete(5, 500);
    EXPECT_STREQ(view->Text(), "journ");
    EXPECT_EQ(view->TextLength(), 5);
    EXPECT_EQ(GuiThread::Call([view] { return EditorOf(view)->toPlainText().toStdString(); }),
              "journ");
    // The view was never added to a window, so the test owns it and works on it without a lock.
    delete view;
}
