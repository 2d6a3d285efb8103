// No entry is stored twice: a post whose answer went missing after the server stored it is found
// in the journal at the next "Send", and one the server never stored goes out once more. The
// application with real widgets against the journal test server over real sockets.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <utility>

#include "BStringView.h"
#include "BTextView.h"
#include "DLApplication.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLWriter.h"
#include "ExchangeAlerts.h"
#include "JournalAppTest.h"

namespace {

using Behaviour = JournalTestServer::Behaviour;

class PostOnceTest : public JournalAppTest {
protected:
    void SetUp() override {
        JournalAppTest::SetUp();
        // A silent server is given up after a second.
        BAutolock lock(app->SettingsWindow());
        app->SettingsWindow()->NetworkView()->WaitField()->SetText("1");
    }

    // "Send"; the text of the alert it showed, dismissed, or empty when it showed none. Returns
    // once the post is over.
    std::string Send(bool alerts) {
        harness.Post(kMsgSendEvent);
        std::string text;
        if (alerts) {
            BAlert* alert = nullptr;
            EXPECT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
            if (alert == nullptr) return "";
            text = alert->Text();
            GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
                QTest::mouseClick(widget->Content(), Qt::LeftButton);
            });
        }
        harness.OnAppThread([] {});
        return text;
    }

    // The entries of the user's own journal with this text.
    size_t Stored(const std::string& text) {
        size_t count = 0;
        for (const auto& entry : server.Service().Account().entries)
            count += entry.journal.empty() && entry.event == text;
        return count;
    }

    // The modes of the requests from the index'th on, in the order they were sent.
    std::vector<std::string> ModesFrom(size_t index) {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(30)));
        std::vector<std::string> modes;
        const std::vector<std::string> requests = server.RequestsInArrivalOrder();
        for (size_t i = index; i < requests.size(); i++)
            for (const auto& [key, value] : BodyPairs(requests[i]))
                if (key == "mode") modes.push_back(value);
        return modes;
    }
};

TEST_F(PostOnceTest, AnEntryTheServerStoredUnansweredIsFoundAndNotPostedAgain) {
    Type("demo", "demo");
    LogOn();
    const Behaviour failures[] = {Behaviour::kHandledThenReset, Behaviour::kHandledThenClose,
                                  Behaviour::kHandledThenHalf, Behaviour::kHandledThenSilence,
                                  Behaviour::kHandledThenBadGateway};
    for (Behaviour failure : failures) {
        SCOPED_TRACE(int(failure));
        const std::string text = "At the lake, take " + std::to_string(int(failure));
        Write("Lake", text.c_str());
        server.QueueBehaviour(failure);
        const std::string alert = Send(true);
        EXPECT_EQ(alert.substr(alert.rfind('\n') + 1), kEntryMayHaveArrived) << alert;
        EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Lake", text}));
        EXPECT_EQ(Stored(text), 1u);

        const size_t before = server.ConnectionsAccepted();
        Send(false);
        EXPECT_EQ(ModesFrom(before), std::vector<std::string>{"getevents"});
        EXPECT_EQ(Stored(text), 1u);
        EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
        EXPECT_EQ(Note(), DLApplication::kAlreadyPostedNote);
    }
    // The check asked for the latest entries of the user's own journal.
    const Keys check = BodyPairs(server.RequestsInArrivalOrder().back());
    EXPECT_NE(std::find(check.begin(), check.end(), Keys::value_type{"selecttype", "lastn"}),
              check.end());
    for (const auto& [key, value] : check) EXPECT_NE(key, "usejournal");
}

TEST_F(PostOnceTest, AnEntryTheServerNeverStoredIsPostedOnceAndAChangedOneWithoutAsking) {
    Type("demo", "demo");
    LogOn();
    Write("Lake", "Unstored at the lake");
    server.QueueBehaviour(Behaviour::kCloseWithoutAnswer);
    Send(true);
    EXPECT_EQ(Stored("Unstored at the lake"), 0u);

    size_t before = server.ConnectionsAccepted();
    Send(false);
    EXPECT_EQ(ModesFrom(before), (std::vector<std::string>{"getevents", "postevent"}));
    EXPECT_EQ(Stored("Unstored at the lake"), 1u);
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(Note(), PostedNote());

    // Stored, unanswered, then changed: the changed entry is a new one.
    Write("Lake", "Stored at the lake");
    server.QueueBehaviour(Behaviour::kHandledThenReset);
    Send(true);
    Write("Lake", "Stored at the lake, and more");
    before = server.ConnectionsAccepted();
    Send(false);
    EXPECT_EQ(ModesFrom(before), std::vector<std::string>{"postevent"});
    EXPECT_EQ(Stored("Stored at the lake, and more"), 1u);
}

TEST_F(PostOnceTest, ACheckWithoutAnAnswerSendsNothingAndTheNextSendChecksAgain) {
    Type("demo", "demo");
    LogOn();
    Write("Lake", "Checked twice");
    server.QueueBehaviour(Behaviour::kHandledThenClose);
    Send(true);
    // The check meets a closed connection: nothing goes out, the entry stays.
    server.QueueBehaviour(Behaviour::kCloseWithoutAnswer);
    size_t before = server.ConnectionsAccepted();
    const std::string alert = Send(true);
    EXPECT_EQ(alert.find(kEntryMayHaveArrived), std::string::npos) << alert;
    EXPECT_EQ(ModesFrom(before), std::vector<std::string>{"getevents"});
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Lake", "Checked twice"}));

    before = server.ConnectionsAccepted();
    Send(false);
    EXPECT_EQ(ModesFrom(before), std::vector<std::string>{"getevents"});
    EXPECT_EQ(Stored("Checked twice"), 1u);
    EXPECT_EQ(Note(), DLApplication::kAlreadyPostedNote);
}

}  // namespace
