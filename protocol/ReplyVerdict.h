// The server's verdict in a reply: "success" exactly "OK" means done, any other "success" is a
// refusal, which may explain itself in "errmsg", and a reply without "success" says nothing.
#pragma once

class ResponseBlockManager;

class ReplyVerdict {
public:
    explicit ReplyVerdict(ResponseBlockManager& reply);

    bool Answered() const { return fAnswered; }
    bool Done() const { return fDone; }
    bool Refused() const { return fAnswered && !fDone; }
    // The refusal's "errmsg", the reply's own text; none when done, silent or unexplained.
    const char* ErrorMessage() const { return fErrorMessage; }

private:
    bool fAnswered = false;
    bool fDone = false;
    const char* fErrorMessage = nullptr;
};
