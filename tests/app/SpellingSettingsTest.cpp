/*
 * Drives the running application through its spell checking, from the underlines in the writer's
 * entry and the Event Editor to the Spelling tab of Settings. A test first shapes what start-up
 * will meet (LANG, DICPATH, the file of added words), then calls Start(), types into an editor and
 * reads back underlines, stored settings, the tab's status or an alert. Qt widgets are reached
 * through GuiThread::Call, the Settings window's views and store under that window's lock.
 * Underlines and alerts arrive some time after the typing, so the tests poll for them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <filesystem>
#include <fstream>

#include "AppHarness.h"
#include "BAlert.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BTabView.h"
#include "DLEventEditor.h"
#include "DLSettingsViewSpelling.h"
#include "DLWriter.h"
#include "FileBytes.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "ThreadNames.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

// The entry text of a window (its one text editor).
QTextEdit* TextOf(BWindow* window) {
    return GuiThread::Call([window] { return window->_Widget()->findChild<QTextEdit*>(); });
}

// The words the text shows underlined as misspelt.
std::vector<std::string> Underlined(QTextEdit* editor) {
    // Reads the formats laid over each block's layout, not those stored in the document, in
    // document order. "Teh quick brwn fox" with ranges (0, 3) and (10, 4) gives "Teh" and "brwn".
    return GuiThread::Call([editor] {
        std::vector<std::string> words;
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            for (const QTextLayout::FormatRange& range : block.layout()->formats())
                if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                    words.push_back(block.text().mid(range.start, range.length).toStdString());
        return words;
    });
}

// Polls until the whole list matches in order, so one extra underlined word fails it. An empty
// list matches at once while nothing is underlined, so it proves a change only after words were
// seen underlined.
bool Shows(QTextEdit* editor, const std::vector<std::string>& words) {
    return WaitUntil([&] { return Underlined(editor) == words; });
}

void Type(QTextEdit* editor, const char* text) {
    GuiThread::Call([editor, text] {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    });
}

class SpellingSettingsTest : public testing::Test {
protected:
    // Leaves the application unstarted, so that a test can still change the environment and plant
    // files. The environment outlives a test within the process, hence LANG and DICPATH are reset
    // here.
    void SetUp() override {
        AppHarness::FreshConfigDirectory();
        setenv("LANG", "en_US.UTF-8", 1);
        unsetenv("DICPATH");
        fWordList = std::string(getenv("XDG_DATA_HOME")) + "/x-ZVK/Quillbeam-Client/Dictionary";
        // Removes the whole folder, so a "Dictionary.damaged" left beside the list by an earlier
        // test goes too.
        std::filesystem::remove_all(std::filesystem::path(fWordList).parent_path());
    }

    void Start() {
        fHarness.Start();
        fApp = fHarness.App();
    }

    // The Spelling tab, selected, so that its controls exist.
    DLSettingsViewSpelling* SpellingTab() {
        DLSettings* window = fApp->SettingsWindow();
        window->Show();
        BAutolock lock(window);
        // Relies on the window's layout: the tab view is the first child of the window's first
        // child. The label check below catches a change in the order of the tabs.
        auto* tabs = dynamic_cast<BTabView*>(window->ChildAt(0)->ChildAt(0));
        EXPECT_STREQ(tabs->TabAt(3)->Label(), "Spelling");
        tabs->Select(3);
        EXPECT_NE(window->SpellingView()->CheckBox(), nullptr);
        return window->SpellingView();
    }

    std::string StatusText(DLSettingsViewSpelling* tab) {
        BAutolock lock(fApp->SettingsWindow());
        return tab->StatusText();
    }

    // Tries the key as a bool, then as a string. "(missing)" keeps an absent key apart from a
    // stored empty string, and the text is copied into the result while the lock is still held.
    std::string Setting(const char* key) {
        BAutolock lock(fApp->SettingsWindow());
        SettingsFile* store = fApp->SettingsWindow()->Settings();
        bool on = false;
        const char* text = nullptr;
        if (store->FindBool(key, &on) == B_OK) return on ? "true" : "false";
        if (store->FindString(key, &text) == B_OK) return text;
        return "(missing)";
    }

    void SaveSnapshot(BWindow* window, const char* name) {
        std::filesystem::create_directories(QB_SNAPSHOT_DIR);
        EXPECT_EQ(
            WindowSnapshot::SavePng(window, (std::string(QB_SNAPSHOT_DIR) + "/" + name).c_str()),
            B_OK);
    }

    // Returns the first alert not hidden, or null, so it serves to await both an alert's coming
    // and its going.
    BAlert* ShownAlert() {
        for (int32 i = 0; i < fApp->CountWindows(); i++)
            if (auto* alert = dynamic_cast<BAlert*>(fApp->WindowAt(i)); alert && !alert->IsHidden())
                return alert;
        return nullptr;
    }

    AppHarness fHarness;
    // Null until Start(), so the helpers that use it must come after that call.
    TestApplication* fApp = nullptr;
    std::string fWordList;
};

}  // namespace

TEST_F(SpellingSettingsTest, OnByDefaultInTheLanguageOfLangAndSwitchedOffFromTheTab) {
    Start();
    // Empty texts need no dictionary: start-up loads none and starts no worker.
    fHarness.OnAppThread([] {});
    // The texts' spelling is set up on the GUI thread, their first formatting a turn later.
    GuiThread::Call([] {});
    GuiThread::Call([] {});
    // Has to come before the typing below, which gives the checker work.
    EXPECT_EQ(CountThreadsNamed("SpellChecker"), 0);
    EXPECT_EQ(Setting(DLSettingsViewSpelling::kSpellCheckKey), "true");
    EXPECT_EQ(Setting(DLSettingsViewSpelling::kSpellLanguageKey), "en_US");
    QTextEdit* entry = TextOf(fApp->WriterWindow());
    QTextEdit* event = TextOf(fApp->EventEditor());
    Type(entry, "Teh quick brwn fox");
    Type(event, "jumpd over");
    EXPECT_TRUE(Shows(entry, {"Teh", "brwn"}));
    EXPECT_TRUE(Shows(event, {"jumpd"}));

    DLSettingsViewSpelling* tab = SpellingTab();
    BView* box = nullptr;
    {
        BAutolock lock(fApp->SettingsWindow());
        EXPECT_EQ(tab->CheckBox()->Value(), B_CONTROL_ON);
        EXPECT_STREQ(tab->LanguageField()->Menu()->FindMarked()->Label(),
                     "English (United States)");
        EXPECT_EQ(tab->StatusText(), "");
        box = tab->CheckBox();
    }
    SaveSnapshot(fApp->SettingsWindow(), "settings-spelling.png");
    ASSERT_TRUE(WaitUntil([widget = box->_Widget()] {
        return GuiThread::Call([widget] { return widget->Content()->isVisible(); });
    }));
    // On the box itself: the widget is wider than what answers a click.
    GuiThread::Call([widget = box->_Widget()] {
        // Six pixels in from the left edge and halfway down: (6, 10) for a content 20 high.
        QTest::mouseClick(widget->Content(), Qt::LeftButton, {},
                          QPoint(6, widget->Content()->height() / 2));
    });
    EXPECT_TRUE(
        WaitUntil([&] { return Setting(DLSettingsViewSpelling::kSpellCheckKey) == "false"; }));
    // Both texts had underlined words above, so an empty list shows that switching off clears
    // existing underlines without further typing.
    EXPECT_TRUE(Shows(entry, {}));
    EXPECT_TRUE(Shows(event, {}));
}

// The lack of dictionaries is told by the status line and the disabled controls, not by an alert.
TEST_F(SpellingSettingsTest, WithoutDictionariesTheTabSaysSoAndNothingIsUnderlined) {
    setenv("DICPATH", "", 1);
    Start();
    EXPECT_EQ(Setting(DLSettingsViewSpelling::kSpellCheckKey), "false");
    EXPECT_EQ(Setting(DLSettingsViewSpelling::kSpellLanguageKey), "");
    DLSettingsViewSpelling* tab = SpellingTab();
    EXPECT_EQ(StatusText(tab),
              "No spelling dictionaries are installed, so spelling is not checked.");
    SaveSnapshot(fApp->SettingsWindow(), "settings-spelling-none.png");
    {
        BAutolock lock(fApp->SettingsWindow());
        EXPECT_FALSE(tab->CheckBox()->IsEnabled());
        EXPECT_FALSE(tab->LanguageField()->IsEnabled());
    }
    QTextEdit* entry = TextOf(fApp->WriterWindow());
    Type(entry, "Teh");
    EXPECT_EQ(Underlined(entry), std::vector<std::string>{});
    EXPECT_EQ(ShownAlert(), nullptr);
}

TEST_F(SpellingSettingsTest, ADictionaryThatFailsToLoadIsToldOnTheTab) {
    std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/broken-dictionaries";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/de_DE.aff") << "SET UTF-8\n";
    // A .dic file begins with its word count, so this first line makes loading fail, while the
    // pair of files still lets de_DE be chosen as the language.
    std::ofstream(folder + "/de_DE.dic") << "not a count\nHallo\n";
    setenv("DICPATH", folder.c_str(), 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    Start();
    EXPECT_EQ(Setting(DLSettingsViewSpelling::kSpellLanguageKey), "de_DE");
    DLSettingsViewSpelling* tab = SpellingTab();
    QTextEdit* entry = TextOf(fApp->WriterWindow());
    // An empty text needs no dictionary, so the failure shows only once something is typed.
    Type(entry, "Teh");
    EXPECT_TRUE(WaitUntil([&] {
        return StatusText(tab) ==
               "The dictionary \"German (Germany)\" could not be loaded. Spelling is not checked.";
    }));
    EXPECT_EQ(Underlined(entry), std::vector<std::string>{});
}

TEST_F(SpellingSettingsTest, ADamagedWordListIsSetAsideAndToldOnce) {
    std::filesystem::create_directories(std::filesystem::path(fWordList).parent_path());
    // The bytes ff and fe never occur in valid UTF-8; binary mode writes them unchanged.
    std::ofstream(fWordList, std::ios::binary) << "Quillbeam\n\xff\xfe\n";
    Start();
    QTextEdit* entry = TextOf(fApp->WriterWindow());
    Type(entry, "Teh Quillbeam");
    // "Quillbeam" is on the list's readable first line, yet is underlined: one bad line discards
    // the whole list.
    EXPECT_TRUE(Shows(entry, {"Teh", "Quillbeam"}));
    BAlert* alert = nullptr;
    // The predicate also stores the alert for the lines below, which dereference it, so a timeout
    // must end the test here.
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert()) != nullptr; }));
    SaveSnapshot(alert, "spelling-damaged-list.png");
    EXPECT_STREQ(alert->Text(),
                 "Your dictionary of added words could not be read. It has been set aside as "
                 "\"Dictionary.damaged\" and a new one started.");
    EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
    EXPECT_FALSE(std::filesystem::exists(fWordList));
    // The set-aside file keeps the original bytes, so the user's words can still be recovered from
    // it.
    EXPECT_EQ(FileBytes(fWordList + ".damaged"), "Quillbeam\n\xff\xfe\n");
    GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
        QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitUntil([&] { return ShownAlert() == nullptr; }));
}
