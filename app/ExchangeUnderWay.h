// What the user sees while the application thread runs a post or a log-on: the window's command
// stays disabled and its note says so from the click on (the window began that itself), and the
// end gives it back on every path, alerts and refusals included. A log-on also arms its own
// cancel, which the login window's "Cancel" fires.
//
// Threads: made and destroyed on the application thread, which locks the window for each change.
#pragma once

class DLLoginWindow;
class DLProtocolHost;
class DLWriter;

class PostUnderWay {
public:
    explicit PostUnderWay(DLWriter* writer);
    ~PostUnderWay();
    PostUnderWay(const PostUnderWay&) = delete;
    PostUnderWay& operator=(const PostUnderWay&) = delete;

private:
    DLWriter* const fWriter;
};

class LogOnUnderWay {
public:
    LogOnUnderWay(DLLoginWindow* login, DLProtocolHost* host);
    ~LogOnUnderWay();
    LogOnUnderWay(const LogOnUnderWay&) = delete;
    LogOnUnderWay& operator=(const LogOnUnderWay&) = delete;

    // The exchange is over: a later "Cancel" has nothing to end.
    void ExchangeEnded();
    // The login window is ready again (also the exchange ended); the destruction does it last.
    void End();

private:
    DLLoginWindow* const fLogin;
    DLProtocolHost* const fHost;
    bool fArmed = true;
    bool fEnded = false;
};
