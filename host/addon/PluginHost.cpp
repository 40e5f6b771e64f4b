/*
 * Loads the add-on's shared object, has its entry construct a plug-in, and receives the plug-in's
 * close requests on a looper of its own. The order of calls is Load, Start, Close; the destructor
 * calls Close too, which does nothing once plugin_ is null. The handler reads plugin_ through its
 * address, so Load and Close change it only while they hold the looper.
 */
#include "host/addon/PluginHost.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "host/library/PrivateLibrary.h"
#include "kit/app/Looper.h"
#include "kit/support/Locker.h"

namespace host {

// Takes the close request (message 904) for the plug-in this host loaded;
// requests naming another object are ignored.
class CloseHandler : public BHandler {
public:
    // Takes the address of the host's pointer, not its value, because the handler is made before
    // Load has a plug-in to name.
    explicit CloseHandler(const VisualizationPlugin* const* plugin)
        : BHandler("close requests"), plugin_(plugin) {}

    void MessageReceived(BMessage* message) override {
        void* object = nullptr;
        if (message->what != kCloseRequestCode || message->FindPointer(kCloseRequestObject, &object) != B_OK)
            return;
        std::lock_guard<std::mutex> guard(mutex_);
        // Null needs its own test: before Load and after Close *plugin_ is null as well, and a
        // request naming null would match it.
        if (object == nullptr || object != *plugin_) return;
        // Never set back to false, so a Wait that begins after the request returns at once.
        requested_ = true;
        changed_.notify_all();
    }

    bool Requested() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return requested_;
    }

    bool Wait(int64_t timeoutMicros) const {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, std::chrono::microseconds(timeoutMicros),
                                 [this] { return requested_; });
    }

private:
    const VisualizationPlugin* const* plugin_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool requested_ = false;
};

PluginHost::PluginHost() {
    looper_ = new BLooper("pyrewick host");
    handler_ = new CloseHandler(&plugin_);
    looper_->AddHandler(handler_);
    if (looper_->Run() == B_OK) return;
    // A looper that never ran goes at once.
    looper_->Lock();
    looper_->RemoveHandler(handler_);
    looper_->Quit();
    // The destructor does not run when a constructor throws, so the handler has to be deleted
    // here.
    delete handler_;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "cannot start the host's looper");
}

PluginHost::~PluginHost() {
    // The plug-in goes first, since it holds handler_ as its hostHandler.
    Close();
    if (looper_->Lock()) {
        looper_->RemoveHandler(handler_);
        looper_->Quit();
    }
    delete handler_;
}

bool PluginHost::Start(std::string* error) {
    // Counted before Init so that earlier failures are not blamed on this start: 2 before and 2
    // after is a success, 2 and then 3 a failure.
    const int32 failedBefore = kit::FailedLooperStarts();
    if (!plugin_->Init()) {
        *error = "the plug-in failed to start";
        return false;
    }
    if (kit::FailedLooperStarts() == failedBefore) return true;
    *error = "the display window cannot run (out of memory or threads)";
    return false;
}

bool PluginHost::Load(const std::string& path, const std::string& settingsDirectory, std::string* error) {
    // Never unloaded: the add-on's window thread may outlive Cleanup briefly.
    void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image) {
        *error = "cannot load the add-on " + path + ": " + dlerror();
        return false;
    }
    auto entry = reinterpret_cast<NewPluginFunction>(dlsym(image, kNewPluginSymbol));
    if (!entry) {
        *error = "the add-on " + path + " has no entry " + kNewPluginSymbol;
        return false;
    }
    // Kept in a member because constructorInfo_ holds only a bare pointer to its characters.
    settingsDirectory_ = settingsDirectory;
    constructorInfo_.status = 0;
    constructorInfo_.settingsDirectory = settingsDirectory_.c_str();
    VisualizationPlugin* plugin = entry(&constructorInfo_);
    if (!plugin) {
        *error = "the add-on " + path + " made no plug-in";
        return false;
    }
    {
        // The handler compares requests against this pointer.
        BAutolock<BLooper> hold(looper_);
        plugin_ = plugin;
    }
    plugin_->hostHandler = handler_;
    return true;
}

bool PluginHost::CloseRequested() const {
    return handler_->Requested();
}

bool PluginHost::WaitForCloseRequest(int64_t timeoutMicros) const {
    return handler_->Wait(timeoutMicros);
}

void PluginHost::Close() {
    if (!plugin_) return;
    plugin_->Cleanup();
    // plugin_ is cleared before the delete, so that a late request is never compared with the
    // address of a deleted object.
    VisualizationPlugin* plugin = plugin_;
    {
        BAutolock<BLooper> hold(looper_);
        plugin_ = nullptr;
    }
    delete plugin;
}

std::string PluginHost::DefaultAddOnPath() {
    return LocateRunningProgramLibrary(kAddOnFile);
}

}  // namespace host
