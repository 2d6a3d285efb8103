#include "BApplication.h"

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AppDefs.h"
#include "BusAutolaunch.h"
#include "LaunchRoster.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

struct BApplication::AppInternals {
    std::string signature;
    std::string displayName;
    status_t initStatus = B_OK;
    std::atomic<bool> launching = true;
    uint32 launchFlags = B_SINGLE_LAUNCH;
    std::unique_ptr<MainThreadLoop> mainLoop;
    std::unique_ptr<LaunchRoster> roster;
};

namespace {

BApplication::MainThreadLoopFactory sMainThreadLoopFactory = nullptr;

// The windows, in creation order, each with its looper part, and how far the application's
// quit has come: the alerts that may still open depend on it, decided under the same mutex as the
// list that the quit sequence goes through.
struct WindowRegistry {
    std::mutex mutex;
    std::vector<std::pair<BWindow*, BLooper*>> windows;
    thread_id quitRequestThread = -1;  // the application thread, while it asks QuitRequested
    bool quit = false;                 // the application has quit; until it is deleted
};

WindowRegistry& Windows() {
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// With the registry's mutex held. The thread that runs the quit request may still show what it
// has to say (a save that failed); for every other thread, and for everyone once the
// application has quit, the quit has begun.
bool QuitHasBegun(const WindowRegistry& registry) {
    return registry.quit ||
           (registry.quitRequestThread >= 0 && registry.quitRequestThread != find_thread(nullptr));
}

constexpr char kSignaturePrefix[] = "application/";

// The application thread is named after the signature's last part ("Quillbeam-Client").
std::string ThreadName(const char* signature) {
    if (signature == nullptr) return "application";
    std::string name(signature);
    size_t cut = name.find_last_of("./");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    return name.empty() ? "application" : name;
}

}  // namespace

BApplication::BApplication(const char* signature, status_t* error)
    : BApplication(signature, B_SINGLE_LAUNCH, error) {}

BApplication::BApplication(const char* signature, uint32 launchFlags, status_t* error)
    : BLooper(ThreadName(signature).c_str()), fAppInternals(new AppInternals) {
    // Before the roster's thread and the GUI's start, which may read the environment.
    PreventBusAutolaunch();
    status_t status = B_OK;
    if (signature == nullptr ||
        strncasecmp(signature, kSignaturePrefix, sizeof(kSignaturePrefix) - 1) != 0 ||
        strlen(signature) <= sizeof(kSignaturePrefix) - 1 ||
        strlen(signature) >= sizeof(app_info::signature)) {
        status = B_BAD_VALUE;
    } else if (be_app != nullptr) {
        status = B_ALREADY_RUNNING;
    }
    if (status == B_OK && (launchFlags & B_MULTIPLE_LAUNCH) == 0) {
        // The relaunch request arrives on the roster's thread and is only posted from there.
        auto roster = std::make_unique<LaunchRoster>(signature);
        BMessenger self(this);
        if (roster->Register([self] { self.SendMessage(B_SILENT_RELAUNCH); }) == B_ALREADY_RUNNING)
            status = B_ALREADY_RUNNING;
        else
            fAppInternals->roster = std::move(roster);
    }
    fAppInternals->initStatus = status;
    fAppInternals->launchFlags = launchFlags;
    if (signature != nullptr) fAppInternals->signature = signature;

    // An application that failed to initialise never takes messages.
    _BecomeApplication(status == B_OK, [this] { _LoopEnded(); });
    if (status == B_OK) {
        be_app = this;
        be_app_messenger = BMessenger(this);
        if (sMainThreadLoopFactory != nullptr) fAppInternals->mainLoop = sMainThreadLoopFactory();
    }
    if (error != nullptr) *error = status;
}

BApplication::~BApplication() {
    // First, so that no relaunch request is posted while the object goes.
    fAppInternals->roster.reset();
    if (be_app == this) {
        be_app = nullptr;
        WindowRegistry& registry = Windows();
        std::lock_guard lock(registry.mutex);
        registry.quit = false;
    }
    delete fAppInternals;
}

thread_id BApplication::Run() {
    if (fAppInternals->initStatus != B_OK) return fAppInternals->initStatus;
    // ReadyToRun comes before anything posted ahead of Run.
    status_t status = _PostFirst(std::make_unique<BMessage>(B_READY_TO_RUN));
    if (status != B_OK) return status;
    thread_id thread = BLooper::Run();
    if (thread < 0) return thread;
    if (fAppInternals->mainLoop != nullptr) fAppInternals->mainLoop->Run();
    wait_for_thread(thread, nullptr);
    return thread;
}

void BApplication::Quit() {
    if (be_app == this) {
        WindowRegistry& registry = Windows();
        std::lock_guard lock(registry.mutex);
        registry.quit = true;
    }
    _EndLoop();
}

bool BApplication::QuitRequested() { return true; }

void BApplication::ReadyToRun() {}

void BApplication::AboutRequested() {}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler) {
    if (handler == this && message->what == B_READY_TO_RUN) {
        if (IsLaunching()) {
            ReadyToRun();
            fAppInternals->launching = false;
        }
        return;
    }
    if (handler == this && message->what == B_ABOUT_REQUESTED) {
        AboutRequested();
        return;
    }
    if (be_app == this && handler == this && message->what == B_QUIT_REQUESTED) {
        // The quit sequence (QuitRequested, then Quit) is under way while this runs.
        WindowRegistry& registry = Windows();
        {
            std::lock_guard lock(registry.mutex);
            registry.quitRequestThread = find_thread(nullptr);
        }
        BLooper::DispatchMessage(message, handler);
        std::lock_guard lock(registry.mutex);
        registry.quitRequestThread = -1;
        return;
    }
    BLooper::DispatchMessage(message, handler);
}

void BApplication::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

bool BApplication::IsLaunching() const { return fAppInternals->launching; }

status_t BApplication::GetAppInfo(app_info* info) const {
    if (info == nullptr) return B_BAD_VALUE;
    if (fAppInternals->initStatus != B_OK) return B_NO_INIT;
    *info = app_info{};
    info->thread = Thread();
    info->team = getpid();
    info->flags = fAppInternals->launchFlags;
    strncpy(info->signature, fAppInternals->signature.c_str(), sizeof(info->signature) - 1);
    return B_OK;
}

const char* BApplication::Signature() const { return fAppInternals->signature.c_str(); }

void BApplication::SetDisplayName(const char* name) {
    fAppInternals->displayName = name != nullptr ? name : "";
}

const char* BApplication::DisplayName() const { return fAppInternals->displayName.c_str(); }

int32 BApplication::CountWindows() const {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    return int32(registry.windows.size());
}

BWindow* BApplication::WindowAt(int32 index) const {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    if (index < 0 || size_t(index) >= registry.windows.size()) return nullptr;
    return registry.windows[size_t(index)].first;
}

void BApplication::SetQuitRequestHook(std::function<void()> hook) {
    _SetQuitRequestHook(std::move(hook));
}

void BApplication::SetMainThreadLoopFactory(MainThreadLoopFactory factory) {
    sMainThreadLoopFactory = factory;
}

void BApplication::_RegisterWindow(BWindow* window, BLooper* looper) {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    registry.windows.emplace_back(window, looper);
}

// Under the list's mutex, so that a window refused here is one the quit sequence had no more
// need to see, and one admitted is one its sweep will find.
bool BApplication::_RegisterWindowUnlessQuitting(BWindow* window, BLooper* looper) {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    if (QuitHasBegun(registry)) return false;
    registry.windows.emplace_back(window, looper);
    return true;
}

bool BApplication::_IsQuitting() {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    return QuitHasBegun(registry);
}

void BApplication::_UnregisterWindow(BWindow* window) {
    WindowRegistry& registry = Windows();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.windows, [window](const auto& entry) { return entry.first == window; });
}

// Runs in the application thread once its loop has ended and its lock is released: quits the
// windows still open, first to last, then lets the main thread's loop return.
void BApplication::_LoopEnded() {
    BWindow* previous = nullptr;
    for (;;) {
        BWindow* window;
        BLooper* looper;
        {
            WindowRegistry& registry = Windows();
            std::lock_guard lock(registry.mutex);
            // A window that stayed registered after its Quit is passed over, not retried.
            if (!registry.windows.empty() && registry.windows.front().first == previous)
                registry.windows.erase(registry.windows.begin());
            if (registry.windows.empty()) break;
            std::tie(window, looper) = registry.windows.front();
        }
        previous = window;
        if (looper->Lock()) looper->Quit();
    }
    if (fAppInternals->mainLoop != nullptr) fAppInternals->mainLoop->Quit();
}
