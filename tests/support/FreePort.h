// A loopback port where nothing listens: bound to an ephemeral port, then closed. For a test
// that needs an address that refuses connections, or a program that must be given a fixed port.
#pragma once

#include <cstdint>

uint16_t FreePort();

// Whether something accepts connections at this loopback port: for a test waiting until a
// server it started listens.
bool AcceptsOnLoopback(uint16_t port);
