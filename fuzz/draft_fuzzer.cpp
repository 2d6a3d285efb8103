// Feeds arbitrary bytes to DraftStore::Decode twice: as a whole file, and as the message inside a
// frame whose magic, version and checksum are right, so that the checks behind the checksum are
// reached too. A draft it accepts must encode to a file that decodes to the same draft. The
// first run also writes a seed, a draft's message, into the corpus directory, when one is given.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Crc32.h"
#include "DraftStore.h"
#include "FuzzSeed.h"

namespace {

constexpr size_t kHeaderSize = 8;

Draft SampleDraft() {
    Draft draft;
    draft.subject = "A subject";
    draft.text = "Two\nlines";
    draft.options.moodId = "3";
    draft.options.music = "";
    draft.options.security = "friends";
    return draft;
}

std::string Framed(const std::string& message) {
    std::string bytes = "QBDR";
    bytes += std::string("\x01\x00\x00\x00", 4);
    bytes += message;
    const uint32 crc = crc32_of(bytes.data(), bytes.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((crc >> shift) & 0xFF));
    return bytes;
}

bool Same(const Draft& a, const Draft& b) {
    const PostOptions& x = a.options;
    const PostOptions& y = b.options;
    return a.subject == b.subject && a.text == b.text && x.moodId == y.moodId &&
           x.moodName == y.moodName && x.music == y.music && x.journal == y.journal &&
           x.picture == y.picture && x.security == y.security;
}

void Check(const std::string& bytes) {
    Draft draft;
    if (DraftStore::Decode(bytes, &draft) != B_OK) return;
    Draft again;
    if (DraftStore::Decode(DraftStore::Encode(draft), &again) != B_OK || !Same(draft, again)) {
        std::fprintf(stderr, "draft_fuzzer: an accepted draft does not survive encoding\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string bytes = DraftStore::Encode(SampleDraft());
    WriteSeed(*argc, *argv, "seed-draft-message",
              bytes.substr(kHeaderSize, bytes.size() - kHeaderSize - 4));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(Framed(bytes));
    return 0;
}
