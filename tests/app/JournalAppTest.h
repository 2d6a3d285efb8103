// The fixture and helpers of the tests that run the application against the journal test
// server over real sockets, with real widgets on the offscreen platform: a server and a started
// application pointed at it, the user's actions as the windows send them, the alerts the threads
// show, and the requests the server received.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AlertTestSupport.h"
#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenu.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLWriter.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalTestServer.h"
#include "LinkView.h"
#include "MessageCodes.h"
#include "OS.h"
#include "SettingsFile.h"
#include "ViewWidget.h"

using Keys = std::vector<std::pair<std::string, std::string>>;

// Presses a button as a user does, through its widget.
inline void Click(BView* view) {
    GuiThread::Call(
        [widget = view->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
}

// Types text at the end of a text view, through its widget, as a user does.
inline void TypeInto(BTextView* view, const char* text) {
    GuiThread::Call([widget = view->_Widget(), text = QString::fromUtf8(text)] {
        QWidget* editor = widget->Content();
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    });
}

// The first view of the window, depth first, that is a T and passes the test; the window is
// locked meanwhile.
template <typename T>
T* FindView(BWindow* window, const std::function<bool(T*)>& test) {
    BAutolock lock(window);
    std::vector<BView*> pending;
    for (int32 i = window->CountChildren() - 1; i >= 0; i--) pending.push_back(window->ChildAt(i));
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        if (auto* found = dynamic_cast<T*>(view); found != nullptr && test(found)) return found;
        for (int32 i = view->CountChildren() - 1; i >= 0; i--) pending.push_back(view->ChildAt(i));
    }
    return nullptr;
}

// The button of the window with this label.
inline BButton* FindButton(BWindow* window, const char* label) {
    return FindView<BButton>(
        window, [&](BButton* button) { return std::string(button->Label()) == label; });
}

// The text control of the window with this label.
inline BTextControl* FindTextControl(BWindow* window, const char* label) {
    return FindView<BTextControl>(
        window, [&](BTextControl* control) { return std::string(control->Label()) == label; });
}

// Waits for every running thread of this name to end.
inline void JoinThreads(const char* name) {
    thread_id thread;
    while ((thread = find_thread(name)) >= 0) {
        status_t result;
        wait_for_thread(thread, &result);
    }
}

// Where the pictures of the windows go, for a person to look at.
inline std::string SnapshotPath(const char* name) {
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    return std::string(QB_SNAPSHOT_DIR) + "/" + name + ".png";
}

// Returns once the looper has handled everything posted to it before.
inline void Settle(BLooper* looper) {
    BMessage ping(kMsgNothing), reply;
    BMessenger(looper).SendMessage(&ping, &reply);
}

inline std::vector<std::string> Labels(BMenu* menu) {
    std::vector<std::string> labels;
    for (int32 i = 0; i < menu->CountItems(); i++) labels.push_back(menu->ItemAt(i)->Label());
    return labels;
}

// The form body of a recorded request, split into pairs, values as sent.
inline Keys BodyPairs(const std::string& request) {
    Keys pairs;
    size_t start = request.find("\r\n\r\n");
    if (start == std::string::npos) return pairs;
    std::string body = request.substr(start + 4);
    std::stringstream stream(body);
    std::string pair;
    while (std::getline(stream, pair, '&')) {
        size_t equals = pair.find('=');
        pairs.emplace_back(pair.substr(0, equals),
                           equals == std::string::npos ? "" : pair.substr(equals + 1));
    }
    return pairs;
}

class JournalAppTest : public testing::Test {
protected:
    void SetUp() override {
        AppHarness::FreshConfigDirectory();
        ASSERT_EQ(server.Start(), B_OK);
        Start();
    }

    void Start() {
        harness.Start();
        app = harness.App();
        harness.OnAppThread([&] {
            BAutolock lock(app->SettingsWindow());
            SettingsFile* store = app->SettingsWindow()->Settings();
            store->RemoveName("server_host");
            store->AddString("server_host", "127.0.0.1:" + std::to_string(server.Port()));
            // A window's thread starts at its first showing; until then what the log-on posts
            // to the Post Options window waits in its queue.
            app->PostOptionsWindow()->Show();
            app->PostOptionsWindow()->Hide();
        });
    }

    void Type(const char* user, const char* password, bool remember = false) {
        DLLoginWindow* login = app->LoginWindow();
        BAutolock lock(login);
        login->UsernameField()->SetText(user);
        login->PasswordField()->SetText(password);
        login->RememberPasswordBox()->SetValue(remember ? B_CONTROL_ON : B_CONTROL_OFF);
    }

    // "Log On" as the login window sends it; returns once the log-on and the Post Options
    // window's handling of its lists are over.
    void LogOn() {
        harness.Post(kMsgLogOn);
        harness.OnAppThread([] {});
        Settle(app->PostOptionsWindow());
    }

    // The writer as the user fills and reads it: its subject and entry text, and its note line.
    void Write(const char* subject, const char* entry) {
        BAutolock lock(app->WriterWindow());
        app->WriterWindow()->SubjectField()->SetText(subject);
        app->WriterWindow()->EntryView()->SetText(entry);
    }
    std::pair<std::string, std::string> WriterTexts() {
        BAutolock lock(app->WriterWindow());
        return {app->WriterWindow()->SubjectField()->Text(),
                app->WriterWindow()->EntryView()->Text()};
    }
    std::string Note() {
        BAutolock lock(app->WriterWindow());
        return app->WriterWindow()->NoteView()->Text();
    }
    // The note line after the newest entry was posted: it links the entry's page.
    std::string PostedNote() {
        return "Posted: " + server.Service().EntryUrl(server.Service().Account().entries.back());
    }

    void DismissAlert(const char* name, const std::string& text, alert_type type = B_STOP_ALERT) {
        ::DismissAlert(app, name, text, type);
    }
    bool AnAlertIsShown() { return ShownAlert(app) != nullptr; }

    std::string LastRequest() {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        // The server records a connection's request when the client has closed it, and the
        // thread of an earlier connection may record after a later one's.
        std::vector<std::string> requests = server.RequestsInArrivalOrder();
        return requests.empty() ? "" : requests.back();
    }

    JournalTestServer server;
    AppHarness harness;
    TestApplication* app = nullptr;
};
