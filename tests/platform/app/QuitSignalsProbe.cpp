// Stands for a program whose quit takes its time: prints "ready" once its signals are watched,
// "quit requested" for each quit request its looper receives (and keeps running), and waits for
// ever. Only a second signal can end it.
#include <pthread.h>
#include <signal.h>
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
    // The signals go to the threads that wait in the platform's calls, as in the program, whose
    // main thread waits in the GUI loop. ThreadSanitizer holds a signal that meets a thread
    // outside such a wait until the thread makes its next call, which a pause() never ends.
    sigset_t quit;
    sigemptyset(&quit);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quit, number);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    fputs("ready\n", stdout);
    fflush(stdout);
    for (;;) pause();
}
