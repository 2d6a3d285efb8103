// Stands for a program whose quit takes its time: prints "ready" once its signals are watched,
// "quit requested" for each quit request its looper receives (and keeps running), and waits for
// ever. Only a second signal can end it.
#include <stdio.h>
#include <unistd.h>

#include "AppDefs.h"
#include "BLooper.h"
#include "QuitSignals.h"

namespace {

class Refuser : public BLooper {
public:
    bool QuitRequested() override {
        fputs("quit requested\n", stdout);
        fflush(stdout);
        return false;
    }
};

}  // namespace

int main() {
    auto* looper = new Refuser;
    looper->Run();
    QuitSignals signals{BMessenger(looper)};
    if (signals.InitCheck() != B_OK) return 2;
    fputs("ready\n", stdout);
    fflush(stdout);
    for (;;) pause();
}
