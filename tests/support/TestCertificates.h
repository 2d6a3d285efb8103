// The throwaway certificates of one test process, made with openssl on first use in the
// process's own directory, with SSL_CERT_FILE naming their authority so that the secure
// connections made afterwards trust it. First called from the test's thread before it starts
// any other. For test programs that link the journal test server.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "TestDirectories.h"
#include "ThrowawayCertificates.h"

inline const ThrowawayCertificates& TestCertificates() {
    static const ThrowawayCertificates certificates = [] {
        ThrowawayCertificates made;
        std::string error;
        EXPECT_EQ(made.Make(TestDirectories::Current().Root() + "/certificates", &error), B_OK)
            << error;
        setenv("SSL_CERT_FILE", made.AuthorityFile().c_str(), 1);
        return made;
    }();
    return certificates;
}
