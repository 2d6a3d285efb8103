// Whether file permissions bind this process: false for root with its usual capabilities, which
// reads and writes past them. Tests of unreadable files and read-only folders skip without it;
// tests/support/permissions-bind.sh runs a test program so that they bind.
#pragma once

#include <string>

// Probes with a read-only folder made below directory.
bool PermissionsBind(const std::string& directory);
