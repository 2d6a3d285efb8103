// Makes one CredentialStore call and prints its status and how long it took:
//   credential_probe store|lookup|remove USER [PASSWORD]
// prints "status=<status_t> ms=<elapsed>". Never prints a password.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "CredentialStore.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    CredentialStore store("application/x-vnd.test-probe");
    auto start = std::chrono::steady_clock::now();
    status_t status;
    if (strcmp(argv[1], "store") == 0 && argc == 4) {
        status = store.Store(argv[2], argv[3]);
    } else if (strcmp(argv[1], "lookup") == 0) {
        std::string password;
        status = store.Lookup(argv[2], &password);
    } else if (strcmp(argv[1], "remove") == 0) {
        status = store.Remove(argv[2]);
    } else {
        return 2;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    printf("status=%d ms=%lld\n", int(status), static_cast<long long>(elapsed.count()));
    return 0;
}
