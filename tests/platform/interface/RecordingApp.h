// An application for the window tests: records every message, about request and quit request
// that reaches it, and answers quit requests with false until the test lets it quit.
#pragma once

#include <atomic>

#include "BApplication.h"
#include "InterfaceTestSupport.h"

class RecordingApp : public BApplication {
public:
    RecordingApp(MessageLog* log, const char* signature) : BApplication(signature), fLog(log) {}
    void MessageReceived(BMessage* message) override { fLog->Add(message); }
    void AboutRequested() override { fLog->Add("AboutRequested"); }
    bool QuitRequested() override {
        if (fMayQuit) return true;
        fLog->Add("QuitRequested");
        return false;
    }
    std::atomic<bool> fMayQuit{false};

private:
    MessageLog* fLog;
};
