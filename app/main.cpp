// The process entry: reads the command line, then creates the application, runs it until it
// quits and deletes it; or exports the archive without it.
#include <cstdio>

#include "CommandLine.h"
#include "CommandLineExport.h"
#include "DLApplication.h"

int main(int argc, char** argv) {
    CommandLine commandLine(argc, argv);
    if (commandLine.ShouldRun()) commandLine.Apply();
    fputs(commandLine.Output().c_str(), stdout);
    fputs(commandLine.Errors().c_str(), stderr);
    if (!commandLine.ShouldRun()) return commandLine.ExitStatus();
    if (commandLine.Export()) return CommandLineExport::Run(*commandLine.Export());

    DLApplication* application = new DLApplication();
    application->Run();
    delete application;
    return 0;
}
