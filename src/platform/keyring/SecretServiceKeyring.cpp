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
#include <optional>
#include <string>
#include <thread>
#include <utility>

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

struct GList {
    void* data;
    GList* next;
    GList* prev;
};

// GLogField and the writer's answer, as GLib's structured log lays them out.
struct LogField;
constexpr int kLogWriterHandled = 1;

constexpr int kServiceOpenSession = 1 << 1;
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
// The collections looked at when a search finds nothing: a service listing more than this many
// can't be told to hold nothing.
constexpr std::size_t kMaxCollections = 256;
constexpr int kSearchAll = 1 << 1;
constexpr int kSearchUnlock = 1 << 2;

struct Library {
    using StoreFn = int (*)(const Schema*, const char* collection, const char* label, const char* password,
                            void* cancellable, GError** error, ...);
    using ServiceFn = void* (*)(int flags, void* cancellable, GError** error);
    using AttributesFn = void* (*)(const Schema*, ...);
    using SearchFn = GList* (*)(void* service, const Schema*, void* attributes, int flags, void* cancellable,
                                GError** error);
    using ItemLockedFn = int (*)(void* item);
    using ItemLoadFn = int (*)(void* item, void* cancellable, GError** error);
    using ItemSecretFn = void* (*)(void* item);
    using ValueFn = const char* (*)(void* value, std::size_t* length);
    using ItemDeleteFn = int (*)(void* item, void* cancellable, GError** error);
    using ForAliasFn = void* (*)(void* service, const char* alias, int flags, void* cancellable,
                                 GError** error);
    using ErrorFreeFn = void (*)(GError*);
    using FreeFn = void (*)(void*);
    using ListFreeFullFn = void (*)(GList*, void (*)(void*));
    using QuarkFn = std::uint32_t (*)();
    using RemoteErrorFn = char* (*)(const GError*);
    using CancellableNewFn = void* (*)();
    using CancelFn = void (*)(void*);
    using UnrefFn = void (*)(void*);
    using LogWriterFn = int (*)(int level, const LogField* fields, std::size_t count, void* data);
    using SetLogWriterFn = void (*)(LogWriterFn, void* data, void (*)(void*));
    using ProxyTextFn = const char* (*)(void* proxy);
    using ProxyConnectionFn = void* (*)(void* proxy);
    using CallSyncFn = void* (*)(void* connection, const char* bus, const char* path, const char* interface,
                                 const char* method, void* parameters, const void* replyType, int flags,
                                 int timeout, void* cancellable, GError** error);
    using VariantNewFn = void* (*)(const char* format, ...);
    using ChildValueFn = void* (*)(void* value, std::size_t index);
    using VariantFn = void* (*)(void* value);
    using LookupValueFn = void* (*)(void* dictionary, const char* key, const void* type);
    using BooleanFn = int (*)(void* value);
    using ChildrenFn = std::size_t (*)(void* value);
    using StringFn = const char* (*)(void* value, std::size_t* length);

    StoreFn store = nullptr;
    ServiceFn service = nullptr;
    AttributesFn attributes = nullptr;
    SearchFn search = nullptr;
    ItemLockedFn itemLocked = nullptr;
    ItemLoadFn itemLoad = nullptr;
    ItemSecretFn itemSecret = nullptr;
    ValueFn value = nullptr;
    UnrefFn valueUnref = nullptr;
    ItemDeleteFn itemDelete = nullptr;
    ForAliasFn forAlias = nullptr;
    ErrorFreeFn errorFree = nullptr;
    FreeFn free = nullptr;
    ListFreeFullFn listFreeFull = nullptr;
    UnrefFn hashTableUnref = nullptr;
    QuarkFn ioErrorQuark = nullptr;
    RemoteErrorFn remoteError = nullptr;
    CancellableNewFn cancellableNew = nullptr;
    CancelFn cancel = nullptr;
    UnrefFn unref = nullptr;
    SetLogWriterFn setLogWriter = nullptr;
    ProxyTextFn proxyPath = nullptr;
    ProxyTextFn proxyName = nullptr;
    ProxyConnectionFn proxyConnection = nullptr;
    CallSyncFn callSync = nullptr;
    VariantNewFn variantNew = nullptr;
    ChildValueFn childValue = nullptr;
    VariantFn variantOf = nullptr;
    LookupValueFn lookupValue = nullptr;
    BooleanFn boolean = nullptr;
    ChildrenFn children = nullptr;
    StringFn string = nullptr;
    UnrefFn variantUnref = nullptr;

    bool Loaded() const {
        return store && service && attributes && search && itemLocked && itemLoad && itemSecret && value &&
               valueUnref && itemDelete && forAlias && errorFree && free &&
               listFreeFull && hashTableUnref && ioErrorQuark && remoteError && cancellableNew && cancel &&
               unref && setLogWriter && proxyPath && proxyName && proxyConnection && callSync && variantNew &&
               childValue && variantOf && lookupValue && boolean && children && string && variantUnref;
    }
};

template <typename Fn>
void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
}

// What GLib, GIO and libsecret would log: never the user's terminal, where a library's criticals
// (a call cancelled part way, a service that answers oddly) would stand among the program's own
// words, colour escapes and all. The program keeps no log of its own, so they are dropped.
int DropLogMessage(int, const LogField*, std::size_t, void*) {
    return kLogWriterHandled;
}

// Loaded once, on first use, and never unloaded: GLib keeps worker threads running in it.
const Library* Load() {
    static const Library library = [] {
        Library lib;
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return lib;
        // A handle's lookup covers the libraries it depends on, which is where GLib's live.
        Bind(handle, "secret_password_store_sync", lib.store);
        Bind(handle, "secret_service_get_sync", lib.service);
        Bind(handle, "secret_attributes_build", lib.attributes);
        Bind(handle, "secret_service_search_sync", lib.search);
        Bind(handle, "secret_item_get_locked", lib.itemLocked);
        Bind(handle, "secret_item_load_secret_sync", lib.itemLoad);
        Bind(handle, "secret_item_get_secret", lib.itemSecret);
        Bind(handle, "secret_value_get", lib.value);
        Bind(handle, "secret_value_unref", lib.valueUnref);
        Bind(handle, "secret_item_delete_sync", lib.itemDelete);
        Bind(handle, "secret_collection_for_alias_sync", lib.forAlias);
        Bind(handle, "g_error_free", lib.errorFree);
        Bind(handle, "g_free", lib.free);
        Bind(handle, "g_list_free_full", lib.listFreeFull);
        Bind(handle, "g_hash_table_unref", lib.hashTableUnref);
        Bind(handle, "g_io_error_quark", lib.ioErrorQuark);
        Bind(handle, "g_dbus_error_get_remote_error", lib.remoteError);
        Bind(handle, "g_cancellable_new", lib.cancellableNew);
        Bind(handle, "g_cancellable_cancel", lib.cancel);
        Bind(handle, "g_object_unref", lib.unref);
        Bind(handle, "g_log_set_writer_func", lib.setLogWriter);
        Bind(handle, "g_dbus_proxy_get_object_path", lib.proxyPath);
        Bind(handle, "g_dbus_proxy_get_name", lib.proxyName);
        Bind(handle, "g_dbus_proxy_get_connection", lib.proxyConnection);
        Bind(handle, "g_dbus_connection_call_sync", lib.callSync);
        Bind(handle, "g_variant_new", lib.variantNew);
        Bind(handle, "g_variant_get_child_value", lib.childValue);
        Bind(handle, "g_variant_get_variant", lib.variantOf);
        Bind(handle, "g_variant_lookup_value", lib.lookupValue);
        Bind(handle, "g_variant_get_boolean", lib.boolean);
        Bind(handle, "g_variant_n_children", lib.children);
        Bind(handle, "g_variant_get_string", lib.string);
        Bind(handle, "g_variant_unref", lib.variantUnref);
        // Before the first call: GLib takes a writer once per process.
        if (lib.Loaded()) lib.setLogWriter(&DropLogMessage, nullptr, nullptr);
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

// A GVariant of a reply, released when it goes.
class Variant {
  public:
    Variant(const Library& lib, void* value) : lib_(lib), value_(value) {}
    ~Variant() {
        if (value_ != nullptr) lib_.variantUnref(value_);
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    void* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

  private:
    const Library& lib_;
    void* value_;
};

// A GVariantType is its type string.
const void* TypeOf(const char* text) {
    return text;
}

// The collection an item lies in: its object path, whose last step names the item.
std::string PlaceOf(const Library& lib, void* item) {
    const char* path = lib.proxyPath(item);
    if (path == nullptr) return {};
    const std::string_view full(path);
    const auto slash = full.rfind('/');
    return slash == std::string_view::npos || slash == 0 ? std::string() : std::string(full.substr(0, slash));
}

// The items of the program that carry the entry's name, in every collection, locked ones among
// them: a keyring daemon lists what a locked collection holds, without its secret. Not every
// service does: a password manager's locked database lists nothing at all. So a search that finds
// nothing tells nothing while a locked collection lists no items (it may hide the name's); one that
// lists its items has answered. One search on the run's shared connection to the service; `flags`
// say whether locked items are to be unlocked (the service may ask the user) and secrets loaded.
class Items {
  public:
    Items(const Library& lib, std::string_view entry, int serviceFlags, int searchFlags, void* cancellable)
        : lib_(lib) {
        const std::string name(entry);
        service_ = lib.service(serviceFlags, cancellable, &error_);
        if (service_ == nullptr) return;
        void* attributes = lib.attributes(&kSchema, "application", kApplication, "entry", name.c_str(),
                                          static_cast<char*>(nullptr));
        if (attributes != nullptr) {
            list_ =
                lib.search(service_, &kSchema, attributes, kSearchAll | searchFlags, cancellable, &error_);
            lib.hashTableUnref(attributes);
        }
    }
    ~Items() {
        if (list_ != nullptr) lib_.listFreeFull(list_, lib_.unref);
        if (service_ != nullptr) lib_.unref(service_);
        if (error_ != nullptr) lib_.errorFree(error_);
    }
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    // What the search failed with, consumed; none when it answered.
    std::optional<KeyringOutcome> Failed() {
        if (error_ == nullptr) return std::nullopt;
        GError* error = std::exchange(error_, nullptr);
        return OutcomeOf(lib_, error);
    }
    template <class Each>
    void ForEach(const Each& each) const {
        for (GList* at = list_; at != nullptr; at = at->next) each(at->data);
    }

    // Whether the service can't tell that it holds nothing beyond what the search found: NoAnswer
    // while a locked collection lists no items at all, what asking failed with; none when every
    // locked collection lists what it holds. Asked of the service itself, not of what the library
    // kept of an earlier call, which a lock or an unlock since would have left behind.
    std::optional<KeyringOutcome> Untold(void* cancellable) const {
        GError* error = nullptr;
        const auto properties = [&](const char* path, const char* method, void* parameters, const char* reply) {
            return lib_.callSync(lib_.proxyConnection(service_), lib_.proxyName(service_), path,
                                 kPropertiesInterface, method, parameters, TypeOf(reply), 0, -1, cancellable,
                                 &error);
        };
        const Variant listed(lib_, properties(lib_.proxyPath(service_), "Get",
                                              lib_.variantNew("(ss)", kServiceInterface, "Collections"), "(v)"));
        if (!listed) return error != nullptr ? OutcomeOf(lib_, error) : KeyringOutcome::NoAnswer;
        const Variant boxed(lib_, lib_.childValue(listed.get(), 0));
        const Variant paths(lib_, lib_.variantOf(boxed.get()));
        const std::size_t count = lib_.children(paths.get());
        if (count > kMaxCollections) return KeyringOutcome::NoAnswer;
        for (std::size_t i = 0; i < count; ++i) {
            const Variant path(lib_, lib_.childValue(paths.get(), i));
            const Variant reply(lib_, properties(lib_.string(path.get(), nullptr), "GetAll",
                                                 lib_.variantNew("(s)", kCollectionInterface), "(a{sv})"));
            if (!reply) return error != nullptr ? OutcomeOf(lib_, error) : KeyringOutcome::NoAnswer;
            const Variant all(lib_, lib_.childValue(reply.get(), 0));
            const Variant locked(lib_, lib_.lookupValue(all.get(), "Locked", TypeOf("b")));
            // A collection that doesn't say it is open is taken as locked.
            if (locked && lib_.boolean(locked.get()) == 0) continue;
            const Variant items(lib_, lib_.lookupValue(all.get(), "Items", TypeOf("ao")));
            if (!items || lib_.children(items.get()) == 0) return KeyringOutcome::NoAnswer;
        }
        return std::nullopt;
    }

    // The object path of the default collection, where a write stores; none when it can't be told.
    std::optional<std::string> Default(void* cancellable) const {
        GError* error = nullptr;
        void* collection = lib_.forAlias(service_, "default", 0, cancellable, &error);
        std::optional<std::string> path;
        if (collection != nullptr && error == nullptr) {
            if (const char* at = lib_.proxyPath(collection)) path = at;
        }
        if (collection != nullptr) lib_.unref(collection);
        if (error != nullptr) lib_.errorFree(error);
        return path;
    }

  private:
    const Library& lib_;
    GError* error_ = nullptr;
    void* service_ = nullptr;
    GList* list_ = nullptr;
};

// Stores the key in `collection` (an object path), else the default collection.
bool Store(const Library& lib, std::string_view entryName, std::string_view key, const char* collection,
           void* cancellable) {
    std::string entry(entryName);
    std::string label = "duvran:" + entry;
    std::string secret(key);
    GError* error = nullptr;
    const bool stored = lib.store(&kSchema, collection, label.c_str(), secret.c_str(), cancellable, &error,
                                  "application", kApplication, "entry", entry.c_str(),
                                  static_cast<char*>(nullptr)) != 0;
    ::explicit_bzero(secret.data(), secret.size());
    if (error) {
        OutcomeOf(lib, error);
        return false;
    }
    return stored;
}

}  // namespace

KeyringOutcome SecretServiceKeyring::Read(std::string_view entry, std::string& key, std::stop_token stop) {
    Found found;
    return ReadFound(entry, key, found, std::move(stop));
}

// A call is never sent once the run's stop has come: whatever moment the stop names, a request
// that had not left by then does not leave.
KeyringOutcome SecretServiceKeyring::ReadFound(std::string_view entry, std::string& key, Found& found,
                                               std::stop_token stop) {
    key.clear();
    found = {};
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib) return outcome;
    if (stop.stop_requested()) return KeyringOutcome::NoAnswer;
    BoundedCall call(*lib, answerBound_, std::move(stop));
    // Locked items are unlocked as the service allows (a desktop asks its user); what stays
    // locked holds a key that can't be read, which is no answer, not nothing, beside a key found
    // too: it may be another key for the name. Each secret is loaded on the call's own cancellable,
    // so that the bound holds for it too.
    Items items(*lib, entry, kServiceOpenSession, kSearchUnlock, call.Cancellable());
    if (auto failed = items.Failed()) return *failed;
    bool locked = false;
    bool unread = false;
    std::optional<KeyringOutcome> failed;
    items.ForEach([&](void* item) {
        if (failed) return;
        if (lib->itemLocked(item) != 0) {
            locked = true;
            return;
        }
        GError* error = nullptr;
        lib->itemLoad(item, call.Cancellable(), &error);
        if (error != nullptr) {
            failed = OutcomeOf(*lib, error);
            return;
        }
        void* value = lib->itemSecret(item);
        if (value == nullptr) {
            unread = true;
            return;
        }
        std::size_t length = 0;
        const char* bytes = lib->value(value, &length);
        // An empty secret is no key.
        if (bytes != nullptr && length > 0) {
            const std::string_view secret(bytes, length);
            if (key.empty()) {
                key.assign(secret);
                found.Place = PlaceOf(*lib, item);
            } else if (secret != key) {
                found.Differs = true;
            }
        }
        lib->valueUnref(value);
    });
    if (failed || locked || unread) {
        ::explicit_bzero(key.data(), key.size());
        key.clear();
        found = {};
        return failed ? *failed : KeyringOutcome::NoAnswer;
    }
    if (!key.empty()) return KeyringOutcome::Done;
    if (auto untold = items.Untold(call.Cancellable())) return *untold;
    return KeyringOutcome::NotFound;
}

bool SecretServiceKeyring::TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) {
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib || stop.stop_requested()) return false;
    BoundedCall call(*lib, answerBound_, std::move(stop));
    if (!Store(*lib, entry, key, nullptr, call.Cancellable())) return false;
    // The key replaces the entry's items in the other collections as well: an older key left there
    // would be read beside this one. A locked one stays, and a later read says it can't tell.
    Items items(*lib, entry, 0, 0, call.Cancellable());
    if (items.Failed()) return true;
    const auto home = items.Default(call.Cancellable());
    if (!home) return true;
    items.ForEach([&](void* item) {
        if (lib->itemLocked(item) != 0 || PlaceOf(*lib, item) == *home) return;
        GError* error = nullptr;
        lib->itemDelete(item, call.Cancellable(), &error);
        if (error != nullptr) lib->errorFree(error);
    });
    return true;
}

bool SecretServiceKeyring::TryPutBack(std::string_view entry, std::string_view key, std::string_view place,
                                      std::stop_token stop) {
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib || stop.stop_requested()) return false;
    BoundedCall call(*lib, answerBound_, std::move(stop));
    const std::string collection(place);
    return Store(*lib, entry, key, collection.empty() ? nullptr : collection.c_str(), call.Cancellable());
}

KeyringOutcome SecretServiceKeyring::Delete(std::string_view entry, std::stop_token stop) {
    KeyringOutcome outcome{};
    const Library* lib = Usable(outcome);
    if (!lib) return outcome;
    if (stop.stop_requested()) return KeyringOutcome::NoAnswer;
    BoundedCall call(*lib, answerBound_, std::move(stop));
    // Nothing is unlocked for a removal: a locked item stays, and is said to.
    Items items(*lib, entry, 0, 0, call.Cancellable());
    if (auto failed = items.Failed()) return *failed;
    bool locked = false;
    bool removed = false;
    std::optional<KeyringOutcome> failed;
    items.ForEach([&](void* item) {
        if (failed) return;
        if (lib->itemLocked(item) != 0) {
            locked = true;
            return;
        }
        GError* error = nullptr;
        if (lib->itemDelete(item, call.Cancellable(), &error) != 0) removed = true;
        if (error != nullptr) failed = OutcomeOf(*lib, error);
    });
    if (failed) return *failed;
    // A locked item under the name stays, and is read later once unlocked.
    if (locked) return KeyringOutcome::NoAnswer;
    if (removed) return KeyringOutcome::Done;
    // Nothing found: a locked collection that lists nothing may hide an item under the name.
    if (auto untold = items.Untold(call.Cancellable())) return *untold;
    return KeyringOutcome::NotFound;
}

}  // namespace duvran::keyring
