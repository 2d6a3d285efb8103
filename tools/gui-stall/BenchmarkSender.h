// A benchmark's exchange with the journal test server on this machine: the real client as the
// demo user, on loopback; a network alert ends the benchmark, as its figures would be wrong.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CommandSender.h"
#include "JournalExchange.h"
#include "ProtocolHost.h"

class BenchmarkSender : public CommandSender, public ProtocolHost {
public:
    // Over TLS when secure.
    explicit BenchmarkSender(uint16 port, bool secure = false)
        : fServer("127.0.0.1:" + std::to_string(port)), fSecure(secure) {}
    char* SendCommand(CommandBlockManager* block) override {
        return JournalExchange(this).SendCommand(block);
    }
    char* SendKeptCommand(CommandBlockManager* block, std::optional<ExchangeFailure>* failure,
                          KeptConnections* kept) override {
        return JournalExchange(this).SendCommand(block, failure, kept);
    }
    Credentials GetCredentials() override { return {"demo", "demo"}; }
    bool UseProxy() override { return false; }
    Server GetServer() override { return {fServer, "/cgi-bin/log.cgi", fSecure}; }
    NetworkFields GetNetworkFields() override { return {"", "", "30"}; }
    void ShowNetworkAlert(const char*, const char* text, const char*) override {
        fprintf(stderr, "alert: %s\n", text);
        exit(1);
    }

private:
    std::string fServer;
    bool fSecure;
};
