/*
 * Puts the same misspelt line into a one-line field and a text editor that share one spell
 * checker, then checks the underlines, the context menu and the resulting text. The tests run on
 * their own thread and touch Qt widgets through GuiThread::Call, polling with WaitUntil until the
 * expected state appears. Editor underlines are read from the layout's formats, while the field's
 * are found as red pixels in a picture of it. A menu has to be seen open before a test reads it or
 * chooses from it.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "SpellChecker.h"
#include "ViewWidget.h"

namespace {

// The tests use fixed cursor offsets into this text: 1 falls in "Teh" (0 to 2), 6 in "quick" (4 to
// 8) and 12 in "brwn" (10 to 13). Changing the text means changing those offsets too.
constexpr char kTyped[] = "Teh quick brwn fox";

// The cast is unchecked, so the control's text view must hold a QLineEdit. Use the result on the
// GUI thread.
QLineEdit* FieldOf(BTextControl* control) {
    return static_cast<QLineEdit*>(control->TextView()->_Widget()->Content());
}

QTextEdit* EditorOf(BTextView* view) { return static_cast<QTextEdit*>(view->_Widget()->Content()); }

// The stretches of columns of a widget's picture that hold an underline's red.
std::vector<std::pair<int, int>> RedColumns(QWidget* widget) {
    QImage image = widget->grab().toImage();
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y) {
            // The margin of red over the stronger other channel decides: pink (255, 170, 170)
            // gives 85 and counts, while black, white and grey give 0, so plain text is not taken
            // for a wave.
            QColor c = image.pixelColor(x, y);
            // Thin waves are smoothed into their background: pink on white.
            red = c.red() - std::max(c.green(), c.blue()) >= 80;
        }
        // A run ending at column 10 is extended by red at column 13, but red at 14 starts a new
        // run. Both ends of a run are inclusive.
        if (!red) continue;
        // Waves leave gaps of a pixel or two between their strokes.
        if (!runs.empty() && x - runs.back().second <= 3)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// The misspelt words of the editor's first paragraph, as its formats give them.
std::vector<std::string> Underlined(QTextEdit* editor) {
    std::vector<std::string> words;
    // Spelling formats lie on the layout, not in the text's own character formats, so they are
    // read from there. Later paragraphs are not looked at.
    QTextBlock block = editor->document()->begin();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            words.push_back(block.text().mid(range.start, range.length).toStdString());
    return words;
}

// Null when no popup is open or when the popup is not a menu. GUI thread only.
QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

bool MenuOpens() {
    return WaitUntil([] { return GuiThread::Call([] { return OpenMenu() != nullptr; }); });
}

// Chooses the open menu's item of that text, and closes the menu.
void Choose(const char* text) {
    // If no item has the text, the menu merely closes and the caller's next check has to notice.
    GuiThread::Call([text] {
        QMenu* menu = OpenMenu();
        for (QAction* action : menu->actions())
            if (action->text() == text) action->trigger();
        menu->close();
    });
}

// Asks for the field's context menu from the keyboard with its cursor at offset.
void MenuByKeyboard(QLineEdit* field, int offset) {
    GuiThread::Call([field, offset] {
        field->setFocus();
        field->setCursorPosition(offset);
        // The point is (5, 5) whatever the offset, so only the cursor position tells which word is
        // meant.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &event);
    });
}

std::vector<std::string> MenuTexts(QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
    return texts;
}

// Both views hold the same checker, so switching it off or ignoring a word through one shows in
// the other. The destructor closes the window even when a failed ASSERT leaves the test early.
struct SpellingWindow {
    std::shared_ptr<SpellChecker> checker =
        std::make_shared<SpellChecker>(std::vector<std::string>{"/usr/share/hunspell"}, "");
    ControlTestWindow* window = new ControlTestWindow;
    BTextControl* subject = new BTextControl(BRect(10, 10, 380, 29), "tc", "Subject", "", nullptr);
    BTextView* text = new BTextView(BRect(10, 40, 380, 200), "View", BRect(0, 0, 360, 150));

    SpellingWindow() {
        checker->SetLanguage("en_US");
        checker->SetEnabled(true);
        window->fBackground->AddChild(subject);
        window->fBackground->AddChild(text);
        subject->SetSpellChecking(checker);
        text->SetSpellChecking(checker);
        subject->SetText(kTyped);
        text->SetText(kTyped);
        window->Show();
    }
    ~SpellingWindow() { window->Close(); }

    // Compares the whole list in order, so an extra, missing or misplaced word keeps it waiting
    // until the wait gives up.
    bool EditorShows(std::vector<std::string> words) {
        return WaitUntil(
            [&] { return GuiThread::Call([&] { return Underlined(EditorOf(text)); }) == words; });
    }
    bool FieldShowsRuns(size_t count) {
        return WaitUntil([&] {
            return GuiThread::Call([&] { return RedColumns(FieldOf(subject)).size(); }) == count;
        });
    }
    std::string Text(BTextView* view) {
        // The text is copied into the returned string before the lock is released, so callers
        // never hold a pointer into the view.
        BAutolock lock(window);
        return view->Text();
    }
};

}  // namespace

TEST(TextSpelling, UnderlinesTheMisspeltWordsOfTextsAndFields) {
    SpellingWindow spelling;
    ASSERT_TRUE(spelling.EditorShows({"Teh", "brwn"}));
    ASSERT_TRUE(spelling.FieldShowsRuns(2));
    GuiThread::Call([&] {
        // The red lies under the two words, nowhere else.
        for (QWidget* widget : {static_cast<QWidget*>(FieldOf(spelling.subject)),
                                static_cast<QWidget*>(EditorOf(spelling.text)->viewport())}) {
            std::vector<std::pair<int, int>> runs = RedColumns(widget);
            // Guards the indexing below. A failure here leaves only the lambda, not the test.
            ASSERT_EQ(runs.size(), 2u);
            QFontMetrics metrics(widget->font());
            // A wave need not end exactly where its word's advance does, so a few pixels of
            // difference are allowed.
            auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
            EXPECT_TRUE(near(runs[0].second - runs[0].first, metrics.horizontalAdvance("Teh")));
            EXPECT_TRUE(near(runs[1].second - runs[1].first, metrics.horizontalAdvance("brwn")));
            // Comparing the two starts cancels the widget's left margin, which leaves the width of
            // the text before "brwn".
            EXPECT_TRUE(
                near(runs[1].first - runs[0].first, metrics.horizontalAdvance("Teh quick ")));
        }
    });
    // An edit keeps the words it did not touch underlined and checks the new one.
    GuiThread::Call([&] {
        QTextEdit* editor = EditorOf(spelling.text);
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(" jumpd");
    });
    EXPECT_TRUE(spelling.EditorShows({"Teh", "brwn", "jumpd"}));
    // Switching the checker off and on must clear and restore the underlines without any edit to
    // the text.
    spelling.checker->SetEnabled(false);
    EXPECT_TRUE(spelling.EditorShows({}));
    EXPECT_TRUE(spelling.FieldShowsRuns(0));
    spelling.checker->SetEnabled(true);
    EXPECT_TRUE(spelling.EditorShows({"Teh", "brwn", "jumpd"}));
}

TEST(TextSpelling, ASuggestionFromTheMenuReplacesTheWordAndCanBeUndone) {
    SpellingWindow spelling;
    ASSERT_TRUE(spelling.EditorShows({"Teh", "brwn"}));
    ASSERT_TRUE(spelling.FieldShowsRuns(2));
    // The text by the mouse, the field by Shift+F10 with its cursor in the word.
    GuiThread::Call([&] {
        QTextEdit* editor = EditorOf(spelling.text);
        QTextCursor at(editor->document());
        at.setPosition(1);
        QPoint where = editor->cursorRect(at).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, where,
                                editor->viewport()->mapToGlobal(where));
        // cursorRect gives viewport coordinates, so the event goes to the viewport rather than to
        // the editor.
        QApplication::sendEvent(editor->viewport(), &event);
    });
    ASSERT_TRUE(MenuOpens());
    GuiThread::Call([&] {
        std::vector<std::string> texts = MenuTexts(OpenMenu());
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "The");
        // A separator has an empty text, so its index is the number of suggestions before it: at
        // most eight.
        EXPECT_LE(std::find(texts.begin(), texts.end(), "") - texts.begin(), 8);
        auto ignore = std::find(texts.begin(), texts.end(), "Ignore");
        ASSERT_NE(ignore, texts.end());
        EXPECT_EQ(*(ignore + 1), "Add to Dictionary");
        // The search starts at "Ignore", so the usual editing items must come after the spelling
        // ones. Only the beginning is compared, since a shortcut may follow the name.
        EXPECT_NE(std::find_if(ignore, texts.end(),
                               [](const std::string& text) {
                                   return text.find("Undo") == 0 || text.find("&Undo") == 0;
                               }),
                  texts.end());
        OpenMenu()->actions().front()->trigger();
        OpenMenu()->close();
    });
    EXPECT_TRUE(WaitUntil([&] { return spelling.Text(spelling.text) == "The quick brwn fox"; }));
    EXPECT_TRUE(spelling.EditorShows({"brwn"}));
    // A single undo must bring back "Teh", so the replacement has to be one undo step.
    GuiThread::Call([&] { EditorOf(spelling.text)->undo(); });
    EXPECT_TRUE(WaitUntil([&] { return spelling.Text(spelling.text) == kTyped; }));

    GuiThread::Call([&] {
        QLineEdit* field = FieldOf(spelling.subject);
        field->setFocus();
        field->setCursorPosition(12);
        QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    });
    ASSERT_TRUE(MenuOpens());
    Choose("brown");
    EXPECT_TRUE(WaitUntil(
        [&] { return spelling.Text(spelling.subject->TextView()) == "Teh quick brown fox"; }));
    GuiThread::Call([&] { FieldOf(spelling.subject)->undo(); });
    EXPECT_TRUE(WaitUntil([&] { return spelling.Text(spelling.subject->TextView()) == kTyped; }));
}

TEST(TextSpelling, IgnoreFromTheMenuClearsTheWordEverywhere) {
    SpellingWindow spelling;
    ASSERT_TRUE(spelling.EditorShows({"Teh", "brwn"}));
    ASSERT_TRUE(spelling.FieldShowsRuns(2));
    MenuByKeyboard(FieldOf(spelling.subject), 1);
    ASSERT_TRUE(MenuOpens());
    Choose("Ignore");
    // The word was ignored from the field's menu, yet the editor must drop its underline as well.
    EXPECT_TRUE(spelling.EditorShows({"brwn"}));
    EXPECT_TRUE(spelling.FieldShowsRuns(1));
    // A word that is spelt right gets the usual menu.
    MenuByKeyboard(FieldOf(spelling.subject), 6);
    ASSERT_TRUE(MenuOpens());
    GuiThread::Call([&] {
        std::vector<std::string> texts = MenuTexts(OpenMenu());
        // "quick" is spelt right, so its menu must not offer the spelling items.
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "Ignore"), texts.end());
        OpenMenu()->close();
    });
}
