// quillbeam-post: posts an entry from a script. Reads the command line, then runs the post.
#include <cstdio>

#include "BusAutolaunch.h"
#include "EntryPost.h"
#include "PostCommandLine.h"

int main(int argc, char** argv) {
    // Where the desktop gives no session bus, the keyring look-up must not launch one that
    // outlives the run.
    PreventBusAutolaunch();
    PostCommandLine line(argc, argv);
    fputs(line.Output().c_str(), stdout);
    fputs(line.Errors().c_str(), stderr);
    if (!line.ShouldRun()) return line.ExitStatus();
    return EntryPost(line).Run();
}
