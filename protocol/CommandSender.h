// The one exchange a window's worker thread needs: a request sent to the server and its raw reply.
// The application provides it (its SendCommand); windows take it at construction, so they need
// not know the application. Any thread may call it, several at once.
#pragma once

class CommandBlockManager;

class CommandSender {
public:
    virtual ~CommandSender() = default;

    // The block gains the keys every request carries. Returns the raw reply as a new text
    // (delete[]), or none after a network alert, which blocks the calling thread only.
    virtual char* SendCommand(CommandBlockManager* block) = 0;
};
