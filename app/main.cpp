// The process entry: creates the application, runs it until it quits, deletes it.
#include "DLApplication.h"

int main() {
    DLApplication* application = new DLApplication();
    application->Run();
    delete application;
    return 0;
}
