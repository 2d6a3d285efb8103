/*
 * Runs players as child processes on a given bus and ends them with SIGTERM and a wait. Each child
 * gets a copy of the environment with only the bus address changed, so the test process's own
 * stays as it was. TestPlayer returns as soon as its process is spawned, so a test polls with
 * WaitForTitle, while SilentPlayer's constructor waits for its child's word on the name. The sound
 * file is built in memory from nested chunks and then written out.
 */
#include "TestPlayers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The process's environment with the session bus replaced by address.
class BusEnvironment {
public:
    explicit BusEnvironment(const std::string& address) {
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (strncmp(*variable, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
                fEntries.emplace_back(*variable);
        fEntries.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        // Pointers are taken only when the list is complete, since growing the vector can move the
        // strings and their characters.
        for (std::string& entry : fEntries) fPointers.push_back(entry.data());
        fPointers.push_back(nullptr);
    }
    char** Get() { return fPointers.data(); }

private:
    std::vector<std::string> fEntries;
    std::vector<char*> fPointers;
};

bool IsExecutableOnPath(const char* name) {
    const char* path = getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin" the pieces start at 0 and 9; the next start, 14, is past the length of
    // 13 and ends the loop.
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void Stop(pid_t pid) {
    // A failed spawn leaves -1, which kill would take as every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void PutLittleEndian(std::string* out, uint32_t value, int bytes) {
    // Lowest byte first: 8000 is 0x1F40, so four bytes give 40 1F 00 00.
    for (int i = 0; i < bytes; i++) out->push_back(char((value >> (8 * i)) & 0xff));
}

// A RIFF chunk, padded to an even length.
std::string Chunk(const char* id, const std::string& body) {
    std::string chunk(id, 4);
    // The size leaves out the padding: a body of 5 bytes is recorded as 5 but makes a chunk of 14.
    PutLittleEndian(&chunk, uint32_t(body.size()), 4);
    chunk += body;
    if (body.size() % 2 != 0) chunk.push_back('\0');
    return chunk;
}

}  // namespace

std::string MediaPlayerUnavailable() {
    if (!IsExecutableOnPath("mpv")) return "mpv is not installed (scripts/install-deps.sh)";
    if (access(QB_MPV_MPRIS_PLUGIN, R_OK) != 0)
        return std::string("mpv's MPRIS plugin is not at ") + QB_MPV_MPRIS_PLUGIN +
               " (mpv-mpris; scripts/install-deps.sh)";
    return "";
}

bool WriteTestSound(const std::string& path, const std::string& title, const std::string& artist) {
    constexpr uint32_t kRate = 8000;
    std::string format;
    PutLittleEndian(&format, 1, 2);          // PCM
    PutLittleEndian(&format, 1, 2);          // mono
    PutLittleEndian(&format, kRate, 4);      // samples a second
    PutLittleEndian(&format, kRate * 2, 4);  // bytes a second
    PutLittleEndian(&format, 2, 2);          // bytes a sample
    PutLittleEndian(&format, 16, 2);         // bits a sample
    std::string info = "INFO";
    // INFO texts end with a null byte, which counts in the chunk's size.
    if (!title.empty()) info += Chunk("INAM", title + '\0');
    if (!artist.empty()) info += Chunk("IART", artist + '\0');
    // A quiet 200 Hz square wave, one second long.
    std::string samples;
    // The level flips every 20 samples, so a period is 40 samples and 8000 / 40 = 200 Hz. The two
    // values are +1024 and -1024 as signed 16-bit samples.
    for (uint32_t i = 0; i < kRate; i++)
        PutLittleEndian(&samples, (i / 20) % 2 ? 0x0400 : 0xfc00, 2);
    std::string body =
        "WAVE" + Chunk("fmt ", format) + Chunk("LIST", info) + Chunk("data", samples);
    std::ofstream file(path, std::ios::binary);
    file << Chunk("RIFF", body);
    // Flushing first makes a failed open or write show in the result.
    return bool(file.flush());
}

TestPlayer::TestPlayer(const std::string& address, const std::string& path, State state) {
    const std::string script = std::string("--script=") + QB_MPV_MPRIS_PLUGIN;
    std::vector<const char*> argv = {"mpv",           "--no-config", script.c_str(),
                                     "--ao=null",     "--vo=null",   "--no-video",
                                     "--no-terminal", "--idle=no",   "--loop-file=inf"};
    if (state == State::kPaused) argv.push_back("--pause");
    // Ends the options, so a path that begins with a dash is still taken as a file.
    argv.push_back("--");
    argv.push_back(path.c_str());
    argv.push_back(nullptr);
    BusEnvironment environment(address);
    if (posix_spawnp(&fPid, "mpv", nullptr, nullptr, const_cast<char**>(argv.data()),
                     environment.Get()) != 0)
        fPid = -1;
}

TestPlayer::~TestPlayer() { Stop(fPid); }

SilentPlayer::SilentPlayer(const std::string& address, const std::string& name) {
    int input[2], output[2];
    // Close-on-exec leaves the child only the two ends duplicated below. If it also kept the write
    // end of its own input, closing fInput would not give it an end of file.
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const char* argv[] = {QB_SILENT_MPRIS_PLAYER, address.c_str(), name.c_str(), nullptr};
    BusEnvironment environment(address);
    if (posix_spawn(&fPid, QB_SILENT_MPRIS_PLAYER, &actions, nullptr, const_cast<char**>(argv),
                    environment.Get()) != 0)
        fPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // Must come before the reading: with this copy open, a child that ends without a word would
    // leave read waiting for ever.
    close(output[1]);
    fInput = input[1];
    // The helper says "owned" once the bus has given it the name, or ends without a word.
    std::string said;
    char buffer[16];
    ssize_t got;
    // The line may come in pieces, so reading goes on until a newline, the end of the output or an
    // error.
    while (fPid > 0 && said.find('\n') == std::string::npos &&
           (got = read(output[0], buffer, sizeof(buffer))) > 0)
        said.append(buffer, size_t(got));
    close(output[0]);
    fOwned = said == "owned\n";
}

SilentPlayer::~SilentPlayer() {
    // The child sees its input end before the signal is sent.
    if (fInput >= 0) close(fInput);
    Stop(fPid);
}

std::optional<PlayingTrack> WaitForTitle(const std::string& address, const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<PlayingTrack> track;
    // Asks at least once. After the time limit the result may be empty or another track, so the
    // caller must still compare the title.
    do {
        track = MediaPlayers::CurrentTrack(address, 800000);
        if (track && track->title == title) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return track;
}
