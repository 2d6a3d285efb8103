// Shows the login, writer, Settings, Post Options and About windows of a running application on
// the X server given by DISPLAY and saves what each shows as a PNG in the directory named by the
// first argument, for a person to look at. Exits 0 once all five are written.
#include <stdio.h>

#include <string>
#include <thread>

#include "AppDefs.h"
#include "BWindow.h"
#include "DLAboutWindow.h"
#include "DLApplication.h"
#include "DLLoginWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLSettings.h"
#include "DLWriter.h"
#include "MessageCodes.h"
#include "OS.h"
#include "WindowSnapshot.h"

namespace {

constexpr uint32 kMsgTakeShots = FourCC("tSHT");

class ShotsApplication : public DLApplication {
public:
    explicit ShotsApplication(std::string directory) : fDirectory(std::move(directory)) {}

    int result = 1;

    void ReadyToRun() override {
        DLApplication::ReadyToRun();
        PostMessage(kMsgShowWriter);
        PostMessage(kMsgShowSettings);
        PostMessage(kMsgShowPostOptions);
        PostMessage(B_ABOUT_REQUESTED);
        PostMessage(kMsgTakeShots);
    }
    void MessageReceived(BMessage* message) override {
        if (message->what != kMsgTakeShots) return DLApplication::MessageReceived(message);
        // The snapshots wait for the GUI thread, never for this thread, so taking them here is
        // safe; the windows' own threads draw meanwhile.
        struct Shot {
            BWindow* window;
            const char* name;
        } shots[] = {{LoginWindow(), "login"},
                     {WriterWindow(), "writer"},
                     {SettingsWindow(), "settings"},
                     {PostOptionsWindow(), "post-options"},
                     {AboutWindow(), "about"}};
        result = 0;
        for (const Shot& shot : shots) {
            std::string path = fDirectory + "/" + shot.name + ".png";
            if (WindowSnapshot::SavePng(shot.window, path.c_str()) != B_OK) {
                fprintf(stderr, "could not save %s\n", path.c_str());
                result = 1;
            }
        }
        PostMessage(B_QUIT_REQUESTED);
    }

private:
    std::string fDirectory;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    auto* application = new ShotsApplication(argv[1]);
    application->Run();
    int result = application->result;
    delete application;
    return result;
}
