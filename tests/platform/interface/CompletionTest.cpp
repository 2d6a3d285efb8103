// The completion list a one-line field can own: which fragment of the text is completed, what
// the field tells its owner as the user types, and what the list shows and does with the keys.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "BTextControl.h"
#include "BTextView.h"
#include "CompletionList.h"
#include "ControlTestWindow.h"
#include "DeliveredMessages.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

constexpr uint32 kMsgComplete = FourCC("cmpl");

QLineEdit* FieldOf(BTextControl* control) {
    return static_cast<QLineEdit*>(control->TextView()->_Widget()->Content());
}

QWidget* ShownList();

// The shown list's rows; none while no list shows. GUI thread.
QStringList ShownRows() {
    auto* list = qobject_cast<QAbstractItemView*>(ShownList());
    QStringList rows;
    for (int row = 0; list != nullptr && row < list->model()->rowCount(); row++)
        rows << list->model()->index(row, 0).data().toString();
    return rows;
}

// The shown list as a screen reader reads it: its name, and its rows' names. GUI thread.
QStringList AccessibleRows() {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ShownList());
    if (list == nullptr) return {};
    QStringList read{list->text(QAccessible::Name)};
    for (int i = 0; i < list->childCount(); i++)
        if (list->child(i)->role() == QAccessible::ListItem)
            read << list->child(i)->text(QAccessible::Name);
    return read;
}

QWidget* ShownList() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QAbstractItemView*>(widget) != nullptr && widget->isVisible())
            return widget;
    return nullptr;
}

class CompletionTest : public testing::Test {
protected:
    void SetUp() override {
        window->fBackground->AddChild(tags);
        tags->SetCompletionMessage(new BMessage(kMsgComplete), ",", BMessenger(window));
        window->Show();
        GuiThread::Call([&] { FocusOn(FieldOf(tags)); });
    }
    void TearDown() override { window->Close(); }

    void Type(const char* text) {
        GuiThread::Call([&] { QTest::keyClicks(FieldOf(tags), text); });
    }
    void Key(Qt::Key key) {
        GuiThread::Call([&] {
            QWidget* list = ShownList();
            QTest::keyClick(list != nullptr ? list : FieldOf(tags), key);
        });
    }
    // The fragments the completion messages named, in order.
    std::vector<std::string> Fragments() {
        std::vector<std::string> fragments;
        for (const BMessage& message : Delivered(window)) {
            const char* fragment = nullptr;
            if (message.what == kMsgComplete &&
                message.FindString(BTextControl::kCompletionFragmentField, &fragment) == B_OK)
                fragments.push_back(fragment);
        }
        return fragments;
    }
    void Answer(const std::vector<std::string>& candidates) {
        {
            BAutolock lock(window);
            tags->SetCompletions(candidates);
        }
        GuiThread::Call([] {});
    }
    std::string Text() {
        window->Settle();
        BAutolock lock(window);
        return tags->Text();
    }

    ControlTestWindow* window = new ControlTestWindow;
    BTextControl* tags = new BTextControl(BRect(10, 10, 300, 29), "tags", "Tags", "", nullptr);
};

}  // namespace

TEST(CompletionList, TheFragmentIsThePartBetweenSeparatorsWithoutItsBlanks) {
    struct Case {
        const char* text;
        qsizetype caret;
        qsizetype start, end;
        const char* typed;
    };
    const Case cases[] = {
        {"walks, lak", 10, 7, 10, "lak"},
        {"walks, lake, sea", 9, 7, 11, "la"},
        {"  ga", 4, 2, 4, "ga"},
        {"walks, ", 7, 7, 7, ""},
        {"walks", 0, 0, 5, ""},
        {"a ,b", 1, 0, 1, "a"},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const CompletionList::Fragment fragment =
            CompletionList::FragmentAt(QString::fromUtf8(c.text), c.caret, ",");
        EXPECT_EQ(fragment.start, c.start) << c.text;
        EXPECT_EQ(fragment.end, c.end) << c.text;
        EXPECT_EQ(fragment.typed.toStdString(), c.typed) << c.text;
    }
}

TEST_F(CompletionTest, TypingAsksForTheFragmentAndEnterTakesTheChosenRow) {
    Type("walks, ga");
    EXPECT_EQ(Fragments(),
              (std::vector<std::string>{"w", "wa", "wal", "walk", "walks", "", "", "g", "ga"}));
    Answer({"garden", "Gallery", "gone", "games"});
    EXPECT_EQ(GuiThread::Call(ShownRows), (QStringList{"garden", "Gallery", "games"}));
    EXPECT_EQ(GuiThread::Call(AccessibleRows),
              (QStringList{"Completions", "garden", "Gallery", "games"}));
    ASSERT_EQ(WindowSnapshot::SaveScreenPng("completion-list.png"), B_OK);
    // Typing on narrows the rows at once, before the owner answers again.
    Type("m");
    EXPECT_EQ(GuiThread::Call(ShownRows), QStringList{"games"});
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "walks, Gallery");
    EXPECT_TRUE(GuiThread::Call(ShownRows).isEmpty());
    // The owner's answer to the choice offers nothing more.
    Answer({"Gallery"});
    EXPECT_TRUE(GuiThread::Call(ShownRows).isEmpty());
}

TEST_F(CompletionTest, EscapeClosesTheListAndLeavesTheText) {
    Type("sea, su");
    Answer({"sun", "summer"});
    ASSERT_EQ(GuiThread::Call(ShownRows).size(), 2);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(GuiThread::Call(ShownRows).isEmpty());
    EXPECT_EQ(Text(), "sea, su");
    EXPECT_FALSE(window->IsHidden());
    // A fragment with no candidate left shows no list.
    Type("x");
    EXPECT_TRUE(GuiThread::Call(ShownRows).isEmpty());
}
