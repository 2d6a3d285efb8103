/*
 * Tests sending through BMessenger: waiting for a reply, having it posted to another looper, and
 * failing on targets that cannot be reached. Responder is the far end, and the what code of each
 * message selects whether it replies, stays silent, blocks or sends to itself. The test thread
 * steers it by messages and by the release latch, and ends each looper with Lock and Quit.
 */
#include <gtest/gtest.h>

#include <string>

#include "BLooper.h"
#include "BMessenger.h"
#include "LooperTestSupport.h"
#include "OS.h"

namespace {

constexpr uint32 kMsgAnswer = FourCC("answ");
constexpr uint32 kMsgIgnore = FourCC("ignr");
constexpr uint32 kMsgStall = FourCC("stal");
constexpr uint32 kMsgAskSelf = FourCC("self");
constexpr uint32 kMsgUnknown = FourCC("unkn");

// Answers, ignores, stalls or asks itself, as each message says.
class Responder : public BLooper {
public:
    Latch release;
    // Written in the looper's thread before it replies, and read by the test after that reply has
    // arrived.
    status_t selfSend = B_ERROR;

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
            case kMsgAnswer:
                _Answer(message);
                break;
            case kMsgIgnore:
                break;
            case kMsgStall:
                // Blocks the whole looper, so nothing queued behind this message is handled until
                // the test opens the latch.
                release.Wait();
                break;
            case kMsgAskSelf:
                _AskSelf(message);
                break;
            default:
                BLooper::MessageReceived(message);
                break;
        }
    }

private:
    void _Answer(BMessage* message) {
        BMessage reply(B_REPLY);
        reply.AddString("answer", "forty-two");
        message->SendReply(&reply);
        // A message takes one reply; a second attempt must be refused and not reach the sender.
        EXPECT_EQ(message->SendReply(&reply), B_DUPLICATE_REPLY);
    }
    void _AskSelf(BMessage* message) {
        BMessage reply;
        selfSend = BMessenger(this).SendMessage(kMsgAnswer, &reply);
        message->SendReply(B_REPLY);
    }
};

}  // namespace

TEST(Messenger, SendMessageWaitsForTheReplyOrItsAbsence) {
    auto* responder = new Responder;
    responder->Run();
    BMessenger messenger(responder);
    ASSERT_TRUE(messenger.IsValid());
    EXPECT_TRUE(messenger.IsTargetLocal());

    // A message that is dropped without a reply still ends the sender's wait, with B_NO_REPLY,
    // while one left to BLooper comes back as not understood.
    struct Case {
        uint32 what;
        uint32 replyWhat;
    } cases[] = {
        {kMsgAnswer, B_REPLY},
        {kMsgIgnore, B_NO_REPLY},
        {kMsgUnknown, B_MESSAGE_NOT_UNDERSTOOD},
    };
    for (const Case& c : cases) {
        BMessage message(c.what), reply;
        ASSERT_EQ(messenger.SendMessage(&message, &reply), B_OK);
        EXPECT_EQ(reply.what, c.replyWhat) << std::hex << c.what;
        if (c.replyWhat == B_REPLY) {
            std::string answer;
            EXPECT_EQ(reply.FindString("answer", &answer), B_OK);
            EXPECT_EQ(answer, "forty-two");
        }
    }

    // A reply that does not come in time; the reply that comes later goes nowhere.
    BMessage stall(kMsgStall), reply;
    // The first time-out is for delivery, the second for the reply: 10000 microseconds, or 10 ms,
    // while the responder is stalled.
    EXPECT_EQ(messenger.SendMessage(&stall, &reply, B_INFINITE_TIMEOUT, 10000), B_TIMED_OUT);
    // Without this the responder would stay blocked, and the next send, which has no time-out,
    // would never return.
    responder->release.Open();

    // Asking its own looper from its thread could only time out.
    ASSERT_EQ(messenger.SendMessage(kMsgAskSelf, &reply), B_OK);
    EXPECT_EQ(responder->selfSend, B_MESSAGE_TO_SELF);

    ASSERT_TRUE(responder->Lock());
    responder->Quit();
}

TEST(Messenger, ReplyToAHandlerIsPostedToItsLooper) {
    Record record;
    auto* replies = new RecordingLooper(record, "replies");
    auto* responder = new Responder;
    replies->Run();
    responder->Run();
    BMessage question(kMsgAnswer);
    // Passing a handler in place of a reply message makes the send return without waiting; the
    // answer is handled in the looper of that handler.
    ASSERT_EQ(BMessenger(responder).SendMessage(&question, replies), B_OK);
    ASSERT_TRUE(record.WaitForCount(1));
    EXPECT_EQ(record.Entries()[0].what, B_REPLY);
    // The reply can be recorded while the responder is still inside _Answer; Lock waits until that
    // message is done.
    ASSERT_TRUE(responder->Lock());
    responder->Quit();
    ASSERT_TRUE(replies->Lock());
    replies->Quit();
}

TEST(Messenger, TargetsThatCannotBeReachedAreInvalidAndFailAtOnce) {
    status_t result = B_OK;
    BMessenger foreign("application/x-vnd.marcone-soundplay", -1, &result);
    EXPECT_EQ(result, B_BAD_PORT_ID);
    // Belongs to no looper, so there is no queue that a message for it could go to.
    BHandler loose;
    BMessenger noLooper(&loose, nullptr, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);

    for (const BMessenger* messenger : {&foreign, &noLooper}) {
        EXPECT_FALSE(messenger->IsValid());
        BMessage message(B_GET_PROPERTY), reply;
        // Infinite time-outs: a send that waited at all would hang the test.
        EXPECT_EQ(messenger->SendMessage(&message, &reply), B_BAD_PORT_ID);
        EXPECT_EQ(messenger->SendMessage(&message), B_BAD_PORT_ID);
        EXPECT_FALSE(messenger->LockTarget());
    }
    EXPECT_TRUE(BMessenger() == BMessenger());
}
