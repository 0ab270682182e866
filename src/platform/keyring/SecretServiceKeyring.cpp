// libsecret is loaded with dlopen and its few entry points declared here, so neither the library
// nor its headers are needed to build or to run: where it is missing the keyring is Absent.
#include "platform/keyring/Keyring.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace duvran::keyring {
namespace {

// The parts of the GLib and libsecret ABI used here, as their headers lay them out.
struct GError {
    std::uint32_t domain;
    int code;
    char* message;
};

struct SchemaAttribute {
    const char* name;
    int type;  // SECRET_SCHEMA_ATTRIBUTE_STRING
};

struct Schema {
    const char* name;
    int flags;  // SECRET_SCHEMA_NONE: the schema name is stored and matched as xdg:schema
    SchemaAttribute attributes[32];
    int reserved;
    void* reserved1;
    void* reserved2;
    void* reserved3;
    void* reserved4;
    void* reserved5;
    void* reserved6;
    void* reserved7;
};

constexpr int kIoErrorCancelled = 19;
constexpr int kIoErrorTimedOut = 24;

const Schema kSchema = {
    "duvran.ApiKey",
    0,
    {{"application", 0}, {"entry", 0}, {nullptr, 0}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
constexpr const char* kApplication = "duvran";

struct Library {
    using StoreFn = int (*)(const Schema*, const char* collection, const char* label, const char* password,
                            void* cancellable, GError** error, ...);
    using LookupFn = char* (*)(const Schema*, void* cancellable, GError** error, ...);
    using ClearFn = int (*)(const Schema*, void* cancellable, GError** error, ...);
    using PasswordFreeFn = void (*)(char*);
    using ErrorFreeFn = void (*)(GError*);
    using FreeFn = void (*)(void*);
    using QuarkFn = std::uint32_t (*)();
    using RemoteErrorFn = char* (*)(const GError*);
    using CancellableNewFn = void* (*)();
    using CancelFn = void (*)(void*);
    using UnrefFn = void (*)(void*);

    StoreFn store = nullptr;
    LookupFn lookup = nullptr;
    ClearFn clear = nullptr;
    PasswordFreeFn passwordFree = nullptr;
    ErrorFreeFn errorFree = nullptr;
    FreeFn free = nullptr;
    QuarkFn ioErrorQuark = nullptr;
    RemoteErrorFn remoteError = nullptr;
    CancellableNewFn cancellableNew = nullptr;
    CancelFn cancel = nullptr;
    UnrefFn unref = nullptr;

    bool Loaded() const {
        return store && lookup && clear && passwordFree && errorFree && free && ioErrorQuark && remoteError &&
               cancellableNew && cancel && unref;
    }
};

template <typename Fn>
void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
}

// Loaded once, on first use, and never unloaded: GLib keeps worker threads running in it.
const Library* Load() {
    static const Library library = [] {
        Library lib;
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return lib;
        // A handle's lookup covers the libraries it depends on, which is where GLib's live.
        Bind(handle, "secret_password_store_sync", lib.store);
        Bind(handle, "secret_password_lookup_sync", lib.lookup);
        Bind(handle, "secret_password_clear_sync", lib.clear);
        Bind(handle, "secret_password_free", lib.passwordFree);
        Bind(handle, "g_error_free", lib.errorFree);
        Bind(handle, "g_free", lib.free);
        Bind(handle, "g_io_error_quark", lib.ioErrorQuark);
        Bind(handle, "g_dbus_error_get_remote_error", lib.remoteError);
        Bind(handle, "g_cancellable_new", lib.cancellableNew);
        Bind(handle, "g_cancellable_cancel", lib.cancel);
        Bind(handle, "g_object_unref", lib.unref);
        return lib;
    }();
    return library.Loaded() ? &library : nullptr;
}

bool NonEmpty(const char* value) {
    return value && *value;
}

// Whether this process has any way to find a session bus. Without one, libsecret's attempt would
// only end in an error (or in starting a bus of its own through X11 autolaunch, which is left to
// sessions that have a display).
bool SessionBusConfigured() {
    if (NonEmpty(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (NonEmpty(runtime) && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode)) {
        return true;
    }
    return NonEmpty(std::getenv("DISPLAY"));
}

// Names a service gives when nothing owns or can start the Secret Service on the bus.
bool NoSecretService(std::string_view remoteName) {
    return remoteName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           remoteName == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           remoteName == "org.freedesktop.DBus.Error.Spawn.ServiceNotFound";
}

// Consumes the error.
KeyringOutcome OutcomeOf(const Library& lib, GError* error) {
    KeyringOutcome outcome = KeyringOutcome::NoAnswer;
    if (char* remote = lib.remoteError(error)) {
        if (NoSecretService(remote)) outcome = KeyringOutcome::Absent;
        lib.free(remote);
    } else if (error->domain == lib.ioErrorQuark() && error->code != kIoErrorCancelled &&
               error->code != kIoErrorTimedOut) {
        // Failing locally on the connection itself: the bus is configured but cannot be reached.
        outcome = KeyringOutcome::OutOfReach;
    }
    lib.errorFree(error);
    return outcome;
}

// The GCancellable of one libsecret call, cancelled by a watcher once the answer bound has passed or
// the run stops, whichever comes first; the call then ends with G_IO_ERROR_CANCELLED. A locked
// collection's unlock prompt or a service that never answers would otherwise hold the run.
class BoundedCall {
  public:
    BoundedCall(const Library& lib, std::chrono::milliseconds bound, std::stop_token stop)
        : lib_(lib), cancellable_(lib.cancellableNew()) {
        if (!cancellable_) throw std::bad_alloc();
        watcher_ = std::thread([this, bound, stop = std::move(stop)] {
            std::unique_lock lock(mutex_);
            if (!answered_.wait_for(lock, stop, bound, [this] { return done_; })) lib_.cancel(cancellable_);
        });
    }
    ~BoundedCall() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        answered_.notify_all();
        watcher_.join();
        lib_.unref(cancellable_);
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    void* Cancellable() const { return cancellable_; }

  private:
    const Library& lib_;
    void* cancellable_;
    std::mutex mutex_;
    std::condition_variable_any answered_;
    bool done_ = false;
    std::thread watcher_;
};

// The library, or the outcome to give without asking it.
const Library* Usable(KeyringOutcome& outcome) {
    const Library* lib = Load();
    if (!lib) {
        outcome = KeyringOutcome::Absent;
        return nullptr;
    }
    if (!SessionBusConfigured()) {
        outcome = KeyringOutcome::OutOfReach;
        return nullptr;
    }
    return lib;
}

}  // namespace

KeyringOutcome SecretServiceKeyring::Read(std::string_view entryName, std::string& key,
                                          std::stop_token stop) {
    key.clear();
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib) return outcome;
    std::string entry(entryName);
    GError* error = nullptr;
    char* secret = nullptr;
    {
        BoundedCall call(*lib, answerBound_, std::move(stop));
        secret = lib->lookup(&kSchema, call.Cancellable(), &error, "application", kApplication, "entry",
                             entry.c_str(), static_cast<char*>(nullptr));
    }
    if (error) {
        if (secret) lib->passwordFree(secret);
        return OutcomeOf(*lib, error);
    }
    if (!secret) return KeyringOutcome::NotFound;
    key = secret;
    lib->passwordFree(secret);  // wipes the library's copy before freeing it
    return key.empty() ? KeyringOutcome::NotFound : KeyringOutcome::Done;
}

bool SecretServiceKeyring::TryWrite(std::string_view entryName, std::string_view key, std::stop_token stop) {
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib) return false;
    std::string entry(entryName);
    std::string label = "duvran:" + entry;
    std::string secret(key);
    GError* error = nullptr;
    bool stored = false;
    {
        BoundedCall call(*lib, answerBound_, std::move(stop));
        stored =
            lib->store(&kSchema, nullptr, label.c_str(), secret.c_str(), call.Cancellable(), &error,
                       "application", kApplication, "entry", entry.c_str(), static_cast<char*>(nullptr)) != 0;
    }
    ::explicit_bzero(secret.data(), secret.size());
    if (error) {
        OutcomeOf(*lib, error);
        return false;
    }
    return stored;
}

KeyringOutcome SecretServiceKeyring::Delete(std::string_view entryName, std::stop_token stop) {
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib) return outcome;
    std::string entry(entryName);
    GError* error = nullptr;
    bool removed = false;
    {
        BoundedCall call(*lib, answerBound_, std::move(stop));
        removed = lib->clear(&kSchema, call.Cancellable(), &error, "application", kApplication, "entry",
                             entry.c_str(), static_cast<char*>(nullptr)) != 0;
    }
    if (error) return OutcomeOf(*lib, error);
    return removed ? KeyringOutcome::Done : KeyringOutcome::NotFound;
}

}  // namespace duvran::keyring
