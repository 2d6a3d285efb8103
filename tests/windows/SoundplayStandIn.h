// For the Post Options window's track query: an application under the player's signature that
// answers with a name, or without one when the name is empty, and a way to let the window
// handle everything queued before.
#pragma once

#include <mutex>
#include <string>

#include "BApplication.h"
#include "BMessenger.h"
#include "BWindow.h"
#include "DLPostOptionsWindow.h"
#include "MessageCodes.h"

class SoundplayStandIn : public BApplication {
public:
    SoundplayStandIn() : BApplication(DLPostOptionsWindow::kPlayerSignature) {}
    void MessageReceived(BMessage* message) override {
        if (message->what != B_GET_PROPERTY) return BApplication::MessageReceived(message);
        int32 index = -1, what = 0;
        const char* property = nullptr;
        BMessage specifier;
        std::string asked;
        while (message->GetCurrentSpecifier(&index, &specifier, &what, &property) == B_OK) {
            asked += property;
            int32 itemIndex = 0;
            if (specifier.FindInt32("index", &itemIndex) == B_OK)
                asked += "[" + std::to_string(itemIndex) + "]";
            asked += " ";
            message->PopSpecifier();
        }
        BMessage reply(B_REPLY);
        std::lock_guard lock(fLock);
        fAsked = asked;
        if (!fName.empty()) reply.AddString("name", fName);
        message->SendReply(&reply);
    }
    void SetName(const std::string& name) {
        std::lock_guard lock(fLock);
        fName = name;
    }
    std::string Asked() {
        std::lock_guard lock(fLock);
        return fAsked;
    }

private:
    std::mutex fLock;
    std::string fName;
    std::string fAsked;
};

// Returns once the window thread has handled everything queued before, and what that queued.
inline void Settle(BWindow* window) {
    for (int i = 0; i < 2; i++) {
        BMessage ping(kMsgNothing), reply;
        BMessenger(window).SendMessage(&ping, &reply);
    }
}
