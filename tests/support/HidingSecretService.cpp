#include "support/HidingSecretService.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace duvran::testing {

namespace {

// The parts of the GLib and GIO ABI used here, as their headers lay them out.
struct GError {
    std::uint32_t domain;
    int code;
    char* message;
};

using MethodCallFn = void (*)(void* connection, const char* sender, const char* path, const char* interface,
                              const char* method, void* parameters, void* invocation, void* data);
using GetPropertyFn = void* (*)(void* connection, const char* sender, const char* path, const char* interface,
                                const char* property, GError** error, void* data);
using SetPropertyFn = int (*)(void* connection, const char* sender, const char* path, const char* interface,
                              const char* property, void* value, GError** error, void* data);

struct InterfaceVTable {
    MethodCallFn methodCall;
    GetPropertyFn getProperty;
    SetPropertyFn setProperty;
    void* padding[8];
};

constexpr int kConnectionClient = 1 << 0;      // G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
constexpr int kConnectionMessageBus = 1 << 3;  // G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION
constexpr std::uint32_t kNameDoNotQueue = 4;
constexpr std::uint32_t kNamePrimaryOwner = 1;

struct Gio {
    void* (*contextNew)() = nullptr;
    void (*pushThreadDefault)(void*) = nullptr;
    void (*popThreadDefault)(void*) = nullptr;
    void (*contextUnref)(void*) = nullptr;
    void (*invokeFull)(void* context, int priority, int (*fn)(void*), void* data,
                       void (*notify)(void*)) = nullptr;
    void* (*loopNew)(void* context, int running) = nullptr;
    void (*loopRun)(void*) = nullptr;
    void (*loopQuit)(void*) = nullptr;
    void (*loopUnref)(void*) = nullptr;
    void* (*connectionNew)(const char* address, int flags, void* observer, void* cancellable,
                           GError** error) = nullptr;
    unsigned (*registerObject)(void* connection, const char* path, void* interface,
                               const InterfaceVTable* vtable, void* data, void (*freeData)(void*),
                               GError** error) = nullptr;
    int (*unregisterObject)(void* connection, unsigned id) = nullptr;
    void* (*callSync)(void* connection, const char* bus, const char* path, const char* interface,
                      const char* method, void* parameters, const void* replyType, int flags, int timeout,
                      void* cancellable, GError** error) = nullptr;
    int (*closeSync)(void* connection, void* cancellable, GError** error) = nullptr;
    void* (*nodeInfoNew)(const char* xml, GError** error) = nullptr;
    void* (*lookupInterface)(void* node, const char* name) = nullptr;
    void (*nodeInfoUnref)(void*) = nullptr;
    void (*returnValue)(void* invocation, void* parameters) = nullptr;
    void (*returnError)(void* invocation, const char* name, const char* message) = nullptr;
    void* (*variantNew)(const char* format, ...) = nullptr;
    void* (*newObjv)(const char* const* paths, long length) = nullptr;
    void* (*newBoolean)(int value) = nullptr;
    void* (*newString)(const char* value) = nullptr;
    void* (*newUint64)(std::uint64_t value) = nullptr;
    void* (*newFixedArray)(const void* type, const void* elements, std::size_t count,
                           std::size_t size) = nullptr;
    void* (*childValue)(void* value, std::size_t index) = nullptr;
    std::size_t (*children)(void* value) = nullptr;
    void (*getChild)(void* value, std::size_t index, const char* format, ...) = nullptr;
    const char* (*getString)(void* value, std::size_t* length) = nullptr;
    const void* (*getFixedArray)(void* value, std::size_t* count, std::size_t size) = nullptr;
    void* (*lookupValue)(void* dictionary, const char* key, const void* type) = nullptr;
    void* (*builderNew)(const void* type) = nullptr;
    void (*builderAdd)(void* builder, const char* format, ...) = nullptr;
    void* (*builderEnd)(void* builder) = nullptr;
    void (*builderUnref)(void* builder) = nullptr;
    void (*variantUnref)(void*) = nullptr;
    void (*errorFree)(GError*) = nullptr;
    void (*objectUnref)(void*) = nullptr;

    bool Loaded() const {
        const void* all[] = {
            reinterpret_cast<const void*>(contextNew),       reinterpret_cast<const void*>(pushThreadDefault),
            reinterpret_cast<const void*>(popThreadDefault), reinterpret_cast<const void*>(contextUnref),
            reinterpret_cast<const void*>(invokeFull),       reinterpret_cast<const void*>(loopNew),
            reinterpret_cast<const void*>(loopRun),          reinterpret_cast<const void*>(loopQuit),
            reinterpret_cast<const void*>(loopUnref),        reinterpret_cast<const void*>(connectionNew),
            reinterpret_cast<const void*>(registerObject),   reinterpret_cast<const void*>(unregisterObject),
            reinterpret_cast<const void*>(callSync),         reinterpret_cast<const void*>(closeSync),
            reinterpret_cast<const void*>(nodeInfoNew),      reinterpret_cast<const void*>(lookupInterface),
            reinterpret_cast<const void*>(nodeInfoUnref),    reinterpret_cast<const void*>(returnValue),
            reinterpret_cast<const void*>(returnError),      reinterpret_cast<const void*>(variantNew),
            reinterpret_cast<const void*>(newObjv),          reinterpret_cast<const void*>(newBoolean),
            reinterpret_cast<const void*>(newString),        reinterpret_cast<const void*>(newUint64),
            reinterpret_cast<const void*>(newFixedArray),    reinterpret_cast<const void*>(childValue),
            reinterpret_cast<const void*>(children),         reinterpret_cast<const void*>(getChild),
            reinterpret_cast<const void*>(getString),        reinterpret_cast<const void*>(getFixedArray),
            reinterpret_cast<const void*>(lookupValue),      reinterpret_cast<const void*>(builderNew),
            reinterpret_cast<const void*>(builderAdd),       reinterpret_cast<const void*>(builderEnd),
            reinterpret_cast<const void*>(builderUnref),     reinterpret_cast<const void*>(variantUnref),
            reinterpret_cast<const void*>(errorFree),        reinterpret_cast<const void*>(objectUnref),
        };
        for (const void* each : all) {
            if (each == nullptr) return false;
        }
        return true;
    }
};

template <typename Fn>
void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
}

// Loaded once and never unloaded: GLib keeps threads of its own running in it.
const Gio* LoadGio() {
    static const Gio gio = [] {
        Gio g;
        void* handle = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) return g;
        // The handle's lookup covers GLib and GObject, which GIO depends on.
        Bind(handle, "g_main_context_new", g.contextNew);
        Bind(handle, "g_main_context_push_thread_default", g.pushThreadDefault);
        Bind(handle, "g_main_context_pop_thread_default", g.popThreadDefault);
        Bind(handle, "g_main_context_unref", g.contextUnref);
        Bind(handle, "g_main_context_invoke_full", g.invokeFull);
        Bind(handle, "g_main_loop_new", g.loopNew);
        Bind(handle, "g_main_loop_run", g.loopRun);
        Bind(handle, "g_main_loop_quit", g.loopQuit);
        Bind(handle, "g_main_loop_unref", g.loopUnref);
        Bind(handle, "g_dbus_connection_new_for_address_sync", g.connectionNew);
        Bind(handle, "g_dbus_connection_register_object", g.registerObject);
        Bind(handle, "g_dbus_connection_unregister_object", g.unregisterObject);
        Bind(handle, "g_dbus_connection_call_sync", g.callSync);
        Bind(handle, "g_dbus_connection_close_sync", g.closeSync);
        Bind(handle, "g_dbus_node_info_new_for_xml", g.nodeInfoNew);
        Bind(handle, "g_dbus_node_info_lookup_interface", g.lookupInterface);
        Bind(handle, "g_dbus_node_info_unref", g.nodeInfoUnref);
        Bind(handle, "g_dbus_method_invocation_return_value", g.returnValue);
        Bind(handle, "g_dbus_method_invocation_return_dbus_error", g.returnError);
        Bind(handle, "g_variant_new", g.variantNew);
        Bind(handle, "g_variant_new_objv", g.newObjv);
        Bind(handle, "g_variant_new_boolean", g.newBoolean);
        Bind(handle, "g_variant_new_string", g.newString);
        Bind(handle, "g_variant_new_uint64", g.newUint64);
        Bind(handle, "g_variant_new_fixed_array", g.newFixedArray);
        Bind(handle, "g_variant_get_child_value", g.childValue);
        Bind(handle, "g_variant_n_children", g.children);
        Bind(handle, "g_variant_get_child", g.getChild);
        Bind(handle, "g_variant_get_string", g.getString);
        Bind(handle, "g_variant_get_fixed_array", g.getFixedArray);
        Bind(handle, "g_variant_lookup_value", g.lookupValue);
        Bind(handle, "g_variant_builder_new", g.builderNew);
        Bind(handle, "g_variant_builder_add", g.builderAdd);
        Bind(handle, "g_variant_builder_end", g.builderEnd);
        Bind(handle, "g_variant_builder_unref", g.builderUnref);
        Bind(handle, "g_variant_unref", g.variantUnref);
        Bind(handle, "g_error_free", g.errorFree);
        Bind(handle, "g_object_unref", g.objectUnref);
        return g;
    }();
    return gio.Loaded() ? &gio : nullptr;
}

// A GVariantType is its type string.
const void* Type(const char* text) {
    return text;
}

constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kCollectionPath = "/org/freedesktop/secrets/collection/login";
constexpr const char* kAliasPath = "/org/freedesktop/secrets/aliases/default";
// A collection beside the default one, where the program's keys may lie too (a user's second
// database), listed from the start.
constexpr const char* kBesidePath = "/org/freedesktop/secrets/collection/second";
// A collection beside the default one, holding nothing of the program's: a database of another
// application's, listed once it is made.
constexpr const char* kOtherPath = "/org/freedesktop/secrets/collection/other";
constexpr const char* kSessionPath = "/org/freedesktop/secrets/session/s1";
constexpr const char* kNoPrompt = "/";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
constexpr const char* kIsLocked = "org.freedesktop.Secret.Error.IsLocked";
constexpr const char* kNoSuchObject = "org.freedesktop.Secret.Error.NoSuchObject";
constexpr const char* kNotSupported = "org.freedesktop.DBus.Error.NotSupported";

// The interfaces as the Secret Service's specification lays them out, the parts a client of this
// service calls.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.Secret.Service">
    <property name="Collections" type="ao" access="read"/>
    <method name="OpenSession">
      <arg name="algorithm" type="s" direction="in"/><arg name="input" type="v" direction="in"/>
      <arg name="output" type="v" direction="out"/><arg name="result" type="o" direction="out"/>
    </method>
    <method name="CreateCollection">
      <arg name="properties" type="a{sv}" direction="in"/><arg name="alias" type="s" direction="in"/>
      <arg name="collection" type="o" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/><arg name="locked" type="ao" direction="out"/>
    </method>
    <method name="Unlock">
      <arg name="objects" type="ao" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="Lock">
      <arg name="objects" type="ao" direction="in"/>
      <arg name="locked" type="ao" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="GetSecrets">
      <arg name="items" type="ao" direction="in"/><arg name="session" type="o" direction="in"/>
      <arg name="secrets" type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg name="name" type="s" direction="in"/><arg name="collection" type="o" direction="out"/>
    </method>
    <method name="SetAlias">
      <arg name="name" type="s" direction="in"/><arg name="collection" type="o" direction="in"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
    <method name="Delete"><arg name="prompt" type="o" direction="out"/></method>
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/><arg name="results" type="ao" direction="out"/>
    </method>
    <method name="CreateItem">
      <arg name="properties" type="a{sv}" direction="in"/><arg name="secret" type="(oayays)" direction="in"/>
      <arg name="replace" type="b" direction="in"/>
      <arg name="item" type="o" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
    <method name="Delete"><arg name="prompt" type="o" direction="out"/></method>
    <method name="GetSecret">
      <arg name="session" type="o" direction="in"/><arg name="secret" type="(oayays)" direction="out"/>
    </method>
    <method name="SetSecret"><arg name="secret" type="(oayays)" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
</node>)xml";

using Attributes = std::map<std::string, std::string>;

struct Item {
    std::size_t shelf = 0;  // the collection it lies in
    std::string label;
    Attributes attributes;
    std::string secret;
    unsigned registration = 0;
};

// One collection, and what it shows while it is locked.
struct Shelf {
    const char* path;
    const char* label;
    bool listed;
    bool locked = false;
    bool hides = true;  // while locked, it lists nothing, in a search or in its Items
    bool Hidden() const { return locked && hides; }
};

using Collection = HidingSecretService::Collection;

}  // namespace

struct HidingSecretService::Impl {
    const Gio& g;
    void* context = nullptr;
    void* loop = nullptr;
    void* connection = nullptr;
    void* node = nullptr;
    std::vector<unsigned> registrations;
    std::thread thread;

    // Touched on the service's own thread only.
    std::map<int, Item> items;
    int nextItem = 1;
    // By Collection: the default one, the one beside it, another application's.
    Shelf shelves[3] = {{kCollectionPath, "Login", true}, {kBesidePath, "Second", true}, {kOtherPath, "Other", false}};

    std::mutex pauseMutex;
    std::condition_variable resumed;
    bool paused = false;

    explicit Impl(const Gio& gio) : g(gio) {}

    std::string ItemPath(int id) const {
        const auto found = items.find(id);
        const std::size_t shelf = found != items.end() ? found->second.shelf : 0;
        return std::string(shelves[shelf].path) + "/" + std::to_string(id);
    }

    // The collection a collection's path (or the default alias) names, or none.
    Shelf* ShelfAt(std::string_view path) {
        if (path == kAliasPath) return &shelves[0];
        for (Shelf& shelf : shelves) {
            if (path == shelf.path) return &shelf;
        }
        return nullptr;
    }
    std::size_t IndexOf(const Shelf& shelf) const { return static_cast<std::size_t>(&shelf - shelves); }

    // The item a path names, or none.
    Item* Find(std::string_view path, int* id = nullptr) {
        const auto slash = path.rfind('/');
        if (slash == std::string_view::npos) return nullptr;
        const std::string number(path.substr(slash + 1));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        const auto found = items.find(std::stoi(number));
        if (found == items.end() || ItemPath(found->first) != path) return nullptr;
        if (id != nullptr) *id = found->first;
        return &found->second;
    }
    const Shelf& ShelfOf(const Item& item) const { return shelves[item.shelf]; }

    // Runs `work` on the service's thread and waits for it.
    void Run(std::function<void()> work) {
        struct Call {
            std::function<void()> work;
            std::promise<void> done;
        };
        auto* call = new Call{std::move(work), {}};
        std::future<void> done = call->done.get_future();
        g.invokeFull(
            context, 0,
            [](void* data) {
                auto* each = static_cast<Call*>(data);
                each->work();
                each->done.set_value();
                return 0;  // G_SOURCE_REMOVE
            },
            call, [](void* data) { delete static_cast<Call*>(data); });
        done.wait();
    }

    void WaitWhilePaused() {
        std::unique_lock lock(pauseMutex);
        resumed.wait(lock, [this] { return !paused; });
    }

    void* Paths(const std::vector<std::string>& paths) const {
        std::vector<const char*> raw;
        for (const auto& path : paths) raw.push_back(path.c_str());
        raw.push_back(nullptr);
        return g.newObjv(raw.data(), static_cast<long>(paths.size()));
    }

    void* AttributesValue(const Attributes& attributes) const {
        void* builder = g.builderNew(Type("a{ss}"));
        for (const auto& [name, value] : attributes)
            g.builderAdd(builder, "{ss}", name.c_str(), value.c_str());
        void* value = g.builderEnd(builder);
        g.builderUnref(builder);
        return value;
    }

    Attributes AttributesOf(void* dictionary) const {
        Attributes attributes;
        const std::size_t count = g.children(dictionary);
        for (std::size_t i = 0; i < count; ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            g.getChild(dictionary, i, "{&s&s}", &name, &value);
            attributes[name] = value;
        }
        return attributes;
    }

    std::vector<std::string> PathsOf(void* array) const {
        std::vector<std::string> paths;
        const std::size_t count = g.children(array);
        for (std::size_t i = 0; i < count; ++i) {
            const char* path = nullptr;
            g.getChild(array, i, "&o", &path);
            paths.emplace_back(path);
        }
        return paths;
    }

    // The items that match, in the collection given or in every listed one, locked or not, less
    // what a locked collection hides: everything it holds.
    std::vector<std::string> Matching(const Attributes& wanted, bool locked,
                                      const Shelf* only = nullptr) const {
        std::vector<std::string> found;
        for (const auto& [id, item] : items) {
            const Shelf& shelf = ShelfOf(item);
            if ((only != nullptr && &shelf != only) || !shelf.listed || shelf.Hidden() || shelf.locked != locked)
                continue;
            bool matches = true;
            for (const auto& [name, value] : wanted) {
                const auto at = item.attributes.find(name);
                matches = matches && at != item.attributes.end() && at->second == value;
            }
            if (matches) found.push_back(ItemPath(id));
        }
        return found;
    }

    void* SecretValue(const std::string& secret) const {
        return g.variantNew("(o@ay@ays)", kSessionPath, g.newFixedArray(Type("y"), nullptr, 0, 1),
                            g.newFixedArray(Type("y"), secret.data(), secret.size(), 1), "text/plain");
    }

    static std::string SecretOf(const Gio& g, void* secret) {
        void* bytes = g.childValue(secret, 2);
        std::size_t count = 0;
        const void* data = g.getFixedArray(bytes, &count, 1);
        std::string value(static_cast<const char*>(data), count);
        g.variantUnref(bytes);
        return value;
    }

    int Store(std::size_t shelf, std::string label, Attributes attributes, std::string secret, bool replace) {
        if (replace) {
            for (auto& [id, item] : items) {
                if (item.shelf == shelf && item.attributes == attributes) {
                    item.label = std::move(label);
                    item.secret = std::move(secret);
                    return id;
                }
            }
        }
        const int id = nextItem++;
        Item& item = items[id];
        item.shelf = shelf;
        item.label = std::move(label);
        item.attributes = std::move(attributes);
        item.secret = std::move(secret);
        item.registration =
            g.registerObject(connection, ItemPath(id).c_str(), g.lookupInterface(node, kItemInterface),
                             &kVTable, this, nullptr, nullptr);
        return id;
    }

    void Remove(int id) {
        const auto found = items.find(id);
        if (found == items.end()) return;
        if (found->second.registration != 0) g.unregisterObject(connection, found->second.registration);
        items.erase(found);
    }

    void Call(const std::string& path, std::string_view interface, std::string_view method, void* parameters,
              void* invocation) {
        if (interface == kServiceInterface) return ServiceCall(method, parameters, invocation);
        if (interface == kCollectionInterface) return CollectionCall(path, method, parameters, invocation);
        if (interface == kItemInterface) return ItemCall(path, method, parameters, invocation);
        g.returnValue(invocation, nullptr);  // a session's Close
    }

    void ServiceCall(std::string_view method, void* parameters, void* invocation) {
        if (method == "OpenSession") {
            const char* algorithm = nullptr;
            g.getChild(parameters, 0, "&s", &algorithm);
            if (std::string_view(algorithm) != "plain") {
                return g.returnError(invocation, kNotSupported, "only plain sessions");
            }
            return g.returnValue(invocation, g.variantNew("(vo)", g.newString(""), kSessionPath));
        }
        if (method == "SearchItems") {
            void* wanted = g.childValue(parameters, 0);
            const Attributes attributes = AttributesOf(wanted);
            g.variantUnref(wanted);
            return g.returnValue(invocation, g.variantNew("(@ao@ao)", Paths(Matching(attributes, false)),
                                                          Paths(Matching(attributes, true))));
        }
        if (method == "Unlock" || method == "Lock") {
            void* objects = g.childValue(parameters, 0);
            const auto paths = PathsOf(objects);
            g.variantUnref(objects);
            // The collection a path names, itself or an item of it.
            const auto shelfOf = [this](const std::string& path) -> Shelf* {
                if (Shelf* shelf = ShelfAt(path)) return shelf;
                const Item* item = Find(path);
                return item != nullptr ? &shelves[item->shelf] : nullptr;
            };
            if (method == "Lock") {
                for (const auto& path : paths) {
                    if (Shelf* shelf = shelfOf(path)) shelf->locked = true;
                }
                return g.returnValue(invocation, g.variantNew("(@aoo)", Paths(paths), kNoPrompt));
            }
            // No one is there to answer an unlock prompt: what is locked stays locked.
            std::vector<std::string> open;
            for (const auto& path : paths) {
                const Shelf* shelf = shelfOf(path);
                if (shelf != nullptr && !shelf->locked) open.push_back(path);
            }
            return g.returnValue(invocation, g.variantNew("(@aoo)", Paths(open), kNoPrompt));
        }
        if (method == "GetSecrets") {
            void* wanted = g.childValue(parameters, 0);
            const auto paths = PathsOf(wanted);
            g.variantUnref(wanted);
            void* builder = g.builderNew(Type("a{o(oayays)}"));
            for (const auto& path : paths) {
                const Item* item = Find(path);
                if (item == nullptr || ShelfOf(*item).locked) continue;
                g.builderAdd(builder, "{o@(oayays)}", path.c_str(), SecretValue(item->secret));
            }
            void* secrets = g.builderEnd(builder);
            g.builderUnref(builder);
            return g.returnValue(invocation, g.variantNew("(@a{o(oayays)})", secrets));
        }
        if (method == "ReadAlias") {
            const char* name = nullptr;
            g.getChild(parameters, 0, "&s", &name);
            return g.returnValue(
                invocation, g.variantNew("(o)", std::string_view(name) == "default" ? kCollectionPath : "/"));
        }
        g.returnError(invocation, kNotSupported, "not served here");
    }

    void CollectionCall(const std::string& path, std::string_view method, void* parameters,
                        void* invocation) {
        Shelf* shelf = ShelfAt(path);
        if (shelf == nullptr) return g.returnError(invocation, kNoSuchObject, "no such collection");
        if (method == "SearchItems") {
            void* wanted = g.childValue(parameters, 0);
            const Attributes attributes = AttributesOf(wanted);
            g.variantUnref(wanted);
            auto found = Matching(attributes, false, shelf);
            for (auto& each : Matching(attributes, true, shelf)) found.push_back(std::move(each));
            return g.returnValue(invocation, g.variantNew("(@ao)", Paths(found)));
        }
        if (method == "CreateItem") {
            if (shelf->locked) return g.returnError(invocation, kIsLocked, "the collection is locked");
            void* properties = g.childValue(parameters, 0);
            Attributes attributes;
            if (void* given =
                    g.lookupValue(properties, "org.freedesktop.Secret.Item.Attributes", Type("a{ss}"))) {
                attributes = AttributesOf(given);
                g.variantUnref(given);
            }
            std::string label;
            if (void* given = g.lookupValue(properties, "org.freedesktop.Secret.Item.Label", Type("s"))) {
                label = g.getString(given, nullptr);
                g.variantUnref(given);
            }
            g.variantUnref(properties);
            void* secret = g.childValue(parameters, 1);
            std::string value = SecretOf(g, secret);
            g.variantUnref(secret);
            int replace = 0;
            g.getChild(parameters, 2, "b", &replace);
            const int id =
                Store(IndexOf(*shelf), std::move(label), std::move(attributes), std::move(value), replace != 0);
            return g.returnValue(invocation, g.variantNew("(oo)", ItemPath(id).c_str(), kNoPrompt));
        }
        g.returnError(invocation, kNotSupported, "not served here");
    }

    void ItemCall(const std::string& path, std::string_view method, void* parameters, void* invocation) {
        int id = 0;
        Item* item = Find(path, &id);
        if (item == nullptr) return g.returnError(invocation, kNoSuchObject, "no such item");
        if (ShelfOf(*item).locked) return g.returnError(invocation, kIsLocked, "the collection is locked");
        if (method == "Delete") {
            Remove(id);
            return g.returnValue(invocation, g.variantNew("(o)", kNoPrompt));
        }
        if (method == "GetSecret") {
            return g.returnValue(invocation, g.variantNew("(@(oayays))", SecretValue(item->secret)));
        }
        if (method == "SetSecret") {
            void* secret = g.childValue(parameters, 0);
            item->secret = SecretOf(g, secret);
            g.variantUnref(secret);
            return g.returnValue(invocation, nullptr);
        }
        g.returnError(invocation, kNotSupported, "not served here");
    }

    void* Property(const std::string& path, std::string_view interface, std::string_view property) {
        if (interface == kServiceInterface) {
            std::vector<std::string> listed;
            for (const Shelf& shelf : shelves) {
                if (shelf.listed) listed.emplace_back(shelf.path);
            }
            return Paths(listed);
        }
        if (property == "Created" || property == "Modified") return g.newUint64(0);
        if (interface == kCollectionInterface) {
            const Shelf* shelf = ShelfAt(path);
            if (shelf == nullptr) return nullptr;
            if (property == "Locked") return g.newBoolean(shelf->locked ? 1 : 0);
            if (property == "Items") {
                std::vector<std::string> listed;
                if (!shelf->Hidden()) {
                    for (const auto& [id, item] : items) {
                        if (&ShelfOf(item) == shelf) listed.push_back(ItemPath(id));
                    }
                }
                return Paths(listed);
            }
            return g.newString(shelf->label);
        }
        const Item* item = Find(path);
        if (property == "Locked") return g.newBoolean(item != nullptr && ShelfOf(*item).locked ? 1 : 0);
        if (property == "Attributes")
            return AttributesValue(item != nullptr ? item->attributes : Attributes{});
        return g.newString(item != nullptr ? item->label.c_str() : "");
    }

    static void OnCall(void*, const char*, const char* path, const char* interface, const char* method,
                       void* parameters, void* invocation, void* data) {
        auto* self = static_cast<Impl*>(data);
        self->WaitWhilePaused();
        self->Call(path, interface, method, parameters, invocation);
    }

    static void* OnProperty(void*, const char*, const char* path, const char* interface, const char* property,
                            GError**, void* data) {
        auto* self = static_cast<Impl*>(data);
        self->WaitWhilePaused();
        return self->Property(path, interface, property);
    }

    static constexpr InterfaceVTable kVTable = {&OnCall, &OnProperty, nullptr, {}};

    // On the service's thread: connects, serves the objects, takes the name. Why not, when it
    // can't.
    std::optional<std::string> Serve(const std::string& address) {
        GError* error = nullptr;
        connection = g.connectionNew(address.c_str(), kConnectionClient | kConnectionMessageBus, nullptr,
                                     nullptr, &error);
        if (connection == nullptr) {
            std::string why = "the bus could not be reached: ";
            why += error != nullptr ? error->message : "no reason given";
            if (error != nullptr) g.errorFree(error);
            return why;
        }
        node = g.nodeInfoNew(kIntrospection, &error);
        if (node == nullptr) {
            if (error != nullptr) g.errorFree(error);
            return std::string("the service's interfaces did not read");
        }
        const std::pair<const char*, const char*> objects[] = {{kServicePath, kServiceInterface},
                                                               {kCollectionPath, kCollectionInterface},
                                                               {kAliasPath, kCollectionInterface},
                                                               {kBesidePath, kCollectionInterface},
                                                               {kOtherPath, kCollectionInterface},
                                                               {kSessionPath, kSessionInterface}};
        for (const auto& [path, interface] : objects) {
            const unsigned id = g.registerObject(connection, path, g.lookupInterface(node, interface),
                                                 &kVTable, this, nullptr, nullptr);
            if (id == 0) return std::string("could not serve ") + path;
            registrations.push_back(id);
        }
        void* reply =
            g.callSync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", g.variantNew("(su)", "org.freedesktop.secrets", kNameDoNotQueue),
                       Type("(u)"), 0, -1, nullptr, &error);
        if (reply == nullptr) {
            if (error != nullptr) g.errorFree(error);
            return std::string("could not ask for the service's name");
        }
        std::uint32_t answer = 0;
        g.getChild(reply, 0, "u", &answer);
        g.variantUnref(reply);
        if (answer != kNamePrimaryOwner) return std::string("the service's name is taken on that bus");
        return std::nullopt;
    }

    void Close() {
        for (auto& [id, item] : items) {
            if (item.registration != 0) g.unregisterObject(connection, item.registration);
        }
        items.clear();
        if (connection != nullptr) {
            for (unsigned id : registrations) g.unregisterObject(connection, id);
            g.closeSync(connection, nullptr, nullptr);
            g.objectUnref(connection);
            connection = nullptr;
        }
        if (node != nullptr) g.nodeInfoUnref(node);
        node = nullptr;
    }
};

HidingSecretService::HidingSecretService(const std::string& address) {
    const Gio* gio = LoadGio();
    if (gio == nullptr) {
        missing_ = "no GIO library (libgio-2.0.so.0) on this machine";
        return;
    }
    impl_ = std::make_unique<Impl>(*gio);
    std::promise<std::optional<std::string>> started;
    std::future<std::optional<std::string>> served = started.get_future();
    Impl& impl = *impl_;
    impl.thread = std::thread([&impl, address, &started] {
        const Gio& g = impl.g;
        impl.context = g.contextNew();
        g.pushThreadDefault(impl.context);
        auto failed = impl.Serve(address);
        const bool serving = !failed.has_value();
        if (serving) impl.loop = g.loopNew(impl.context, 0);
        started.set_value(std::move(failed));
        if (serving) {
            g.loopRun(impl.loop);
            g.loopUnref(impl.loop);
        }
        impl.Close();
        g.popThreadDefault(impl.context);
        g.contextUnref(impl.context);
    });
    missing_ = served.get();
    if (missing_) {
        impl_->thread.join();
        impl_.reset();
    }
}

HidingSecretService::~HidingSecretService() {
    if (!impl_) return;
    Resume();
    impl_->Run([this] { impl_->g.loopQuit(impl_->loop); });
    impl_->thread.join();
}

std::map<std::string, std::string> HidingSecretService::Keys(std::optional<Collection> in) const {
    std::map<std::string, std::string> keys;
    if (!impl_) return keys;
    impl_->Run([&] {
        for (const auto& [id, item] : impl_->items) {
            if (in && item.shelf != static_cast<std::size_t>(*in)) continue;
            if (item.attributes.count("application") == 0 || item.attributes.at("application") != "duvran")
                continue;
            const auto entry = item.attributes.find("entry");
            if (entry != item.attributes.end()) keys[entry->second] = item.secret;
        }
    });
    return keys;
}

void HidingSecretService::Plant(std::string_view entry, std::string_view key, Collection in) {
    if (!impl_) return;
    impl_->Run([&] {
        impl_->Store(
            static_cast<std::size_t>(in), "duvran:" + std::string(entry),
            {{"application", "duvran"}, {"entry", std::string(entry)}, {"xdg:schema", "duvran.ApiKey"}},
            std::string(key), true);
    });
}

void HidingSecretService::Clear() {
    if (!impl_) return;
    impl_->Run([&] {
        std::vector<int> all;
        for (const auto& [id, item] : impl_->items) {
            const auto application = item.attributes.find("application");
            if (application != item.attributes.end() && application->second == "duvran") all.push_back(id);
        }
        for (int id : all) impl_->Remove(id);
    });
}

void HidingSecretService::Lock(Collection which, bool hides) {
    if (impl_) {
        impl_->Run([&] {
            Shelf& shelf = impl_->shelves[static_cast<std::size_t>(which)];
            shelf.locked = true;
            shelf.hides = hides;
        });
    }
}

void HidingSecretService::Unlock(Collection which) {
    if (impl_) impl_->Run([&] { impl_->shelves[static_cast<std::size_t>(which)].locked = false; });
}

void HidingSecretService::LockAnother(bool hides) {
    if (!impl_) return;
    impl_->Run([&] {
        Shelf& other = impl_->shelves[static_cast<std::size_t>(Collection::Another)];
        if (!other.listed) {
            impl_->Store(static_cast<std::size_t>(Collection::Another), "a password of another application's",
                         {{"application", "another"}}, "not the program's", false);
        }
        other.listed = true;
        other.locked = true;
        other.hides = hides;
    });
}

void HidingSecretService::Pause() {
    if (!impl_) return;
    std::lock_guard lock(impl_->pauseMutex);
    impl_->paused = true;
}

void HidingSecretService::Resume() {
    if (!impl_) return;
    {
        std::lock_guard lock(impl_->pauseMutex);
        impl_->paused = false;
    }
    impl_->resumed.notify_all();
}

namespace {

constexpr const char* kDaemonInterface = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

// One connection to a keyring daemon with a plain session open on it: a password given over it
// travels in that session.
class DaemonSession {
  public:
    explicit DaemonSession(const std::string& address) : g_(LoadGio()) {
        if (g_ == nullptr) {
            failed_ = "no GIO library (libgio-2.0.so.0) on this machine";
            return;
        }
        GError* error = nullptr;
        connection_ = g_->connectionNew(address.c_str(), kConnectionClient | kConnectionMessageBus, nullptr,
                                        nullptr, &error);
        if (connection_ == nullptr) {
            if (error != nullptr) g_->errorFree(error);
            failed_ = "the bus could not be reached";
            return;
        }
        if (void* reply = Call(kServicePath, kServiceInterface, "OpenSession",
                               g_->variantNew("(sv)", "plain", g_->newString("")), "(vo)")) {
            const char* path = nullptr;
            g_->getChild(reply, 1, "&o", &path);
            session_ = path;
            g_->variantUnref(reply);
        } else {
            failed_ = "the daemon opened no session";
        }
    }
    ~DaemonSession() {
        if (connection_ == nullptr) return;
        g_->closeSync(connection_, nullptr, nullptr);
        g_->objectUnref(connection_);
    }
    DaemonSession(const DaemonSession&) = delete;
    DaemonSession& operator=(const DaemonSession&) = delete;

    const std::optional<std::string>& Failed() const { return failed_; }
    const Gio& G() const { return *g_; }
    const std::string& SessionPath() const { return session_; }

    // The reply, or none when the call failed.
    void* Call(const char* path, const char* interface, const char* method, void* parameters,
               const char* replyType) {
        GError* error = nullptr;
        void* reply = g_->callSync(connection_, "org.freedesktop.secrets", path, interface, method, parameters,
                                   Type(replyType), 0, -1, nullptr, &error);
        if (reply == nullptr && error != nullptr) g_->errorFree(error);
        return reply;
    }
    bool Done(const char* path, const char* interface, const char* method, void* parameters,
              const char* replyType) {
        void* reply = Call(path, interface, method, parameters, replyType);
        if (reply == nullptr) return false;
        g_->variantUnref(reply);
        return true;
    }
    // A secret of this session.
    void* Secret(std::string_view value) const {
        return g_->variantNew("(o@ay@ays)", session_.c_str(), g_->newFixedArray(Type("y"), nullptr, 0, 1),
                              g_->newFixedArray(Type("y"), value.data(), value.size(), 1), "text/plain");
    }

  private:
    const Gio* g_;
    void* connection_ = nullptr;
    std::string session_;
    std::optional<std::string> failed_;
};

}  // namespace

std::optional<std::string> MakeCollectionOfTheDaemon(const std::string& address, std::string_view label,
                                                     std::string_view password, std::string& path) {
    DaemonSession daemon(address);
    if (daemon.Failed()) return daemon.Failed();
    const Gio& g = daemon.G();
    void* builder = g.builderNew(Type("a{sv}"));
    g.builderAdd(builder, "{sv}", "org.freedesktop.Secret.Collection.Label", g.newString(std::string(label).c_str()));
    void* properties = g.builderEnd(builder);
    g.builderUnref(builder);
    void* reply = daemon.Call(kServicePath, kDaemonInterface, "CreateWithMasterPassword",
                              g.variantNew("(@a{sv}@(oayays))", properties, daemon.Secret(password)), "(o)");
    if (reply == nullptr) return std::string("the daemon made no collection");
    const char* made = nullptr;
    g.getChild(reply, 0, "&o", &made);
    path = made;
    g.variantUnref(reply);
    return std::nullopt;
}

std::optional<std::string> UnlockCollectionOfTheDaemon(const std::string& address, const std::string& path,
                                                       std::string_view password) {
    DaemonSession daemon(address);
    if (daemon.Failed()) return daemon.Failed();
    const Gio& g = daemon.G();
    if (!daemon.Done(kServicePath, kDaemonInterface, "UnlockWithMasterPassword",
                     g.variantNew("(o@(oayays))", path.c_str(), daemon.Secret(password)), "()")) {
        return std::string("the daemon did not unlock ") + path;
    }
    return std::nullopt;
}

std::optional<std::string> LockCollectionOfTheDaemon(const std::string& address, const std::string& path) {
    DaemonSession daemon(address);
    if (daemon.Failed()) return daemon.Failed();
    const char* paths[] = {path.c_str(), nullptr};
    if (!daemon.Done(kServicePath, kServiceInterface, "Lock",
                     daemon.G().variantNew("(@ao)", daemon.G().newObjv(paths, 1)), "(aoo)")) {
        return std::string("the daemon did not lock ") + path;
    }
    return std::nullopt;
}

std::map<std::string, std::string> KeysInCollectionOfTheDaemon(const std::string& address,
                                                               const std::string& path) {
    std::map<std::string, std::string> keys;
    DaemonSession daemon(address);
    if (daemon.Failed()) return keys;
    const Gio& g = daemon.G();
    // The value of one property, or none.
    const auto property = [&](const std::string& at, const char* interface, const char* name) -> void* {
        void* reply = daemon.Call(at.c_str(), "org.freedesktop.DBus.Properties", "Get",
                                  g.variantNew("(ss)", interface, name), "(v)");
        if (reply == nullptr) return nullptr;
        void* value = nullptr;
        g.getChild(reply, 0, "v", &value);
        g.variantUnref(reply);
        return value;
    };
    void* items = property(path, kCollectionInterface, "Items");
    if (items == nullptr) return keys;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < g.children(items); ++i) {
        const char* item = nullptr;
        g.getChild(items, i, "&o", &item);
        paths.emplace_back(item);
    }
    g.variantUnref(items);
    for (const std::string& item : paths) {
        void* attributes = property(item, kItemInterface, "Attributes");
        if (attributes == nullptr) continue;
        std::string application;
        std::string entry;
        for (std::size_t i = 0; i < g.children(attributes); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            g.getChild(attributes, i, "{&s&s}", &name, &value);
            if (std::string_view(name) == "application") application = value;
            if (std::string_view(name) == "entry") entry = value;
        }
        g.variantUnref(attributes);
        if (application != "duvran") continue;
        // A locked item gives no secret.
        void* reply = daemon.Call(item.c_str(), kItemInterface, "GetSecret",
                                  g.variantNew("(o)", daemon.SessionPath().c_str()), "((oayays))");
        if (reply == nullptr) continue;
        void* secret = g.childValue(reply, 0);
        void* bytes = g.childValue(secret, 2);
        std::size_t count = 0;
        const void* data = g.getFixedArray(bytes, &count, 1);
        keys[entry] = std::string(static_cast<const char*>(data), count);
        g.variantUnref(bytes);
        g.variantUnref(secret);
        g.variantUnref(reply);
    }
    return keys;
}

std::optional<std::string> LockAnotherCollectionOfTheDaemon(const std::string& address) {
    std::string path;
    constexpr std::string_view kPassword = "a password no start of the daemon is given";
    if (auto failed = MakeCollectionOfTheDaemon(address, "other", kPassword, path)) return failed;
    {
        // A password of its own, which the daemon lists once the collection is locked.
        DaemonSession daemon(address);
        if (daemon.Failed()) return daemon.Failed();
        const Gio& g = daemon.G();
        void* attributes = g.builderNew(Type("a{ss}"));
        g.builderAdd(attributes, "{ss}", "application", "another");
        void* attributesValue = g.builderEnd(attributes);
        g.builderUnref(attributes);
        void* builder = g.builderNew(Type("a{sv}"));
        g.builderAdd(builder, "{sv}", "org.freedesktop.Secret.Item.Label",
                     g.newString("a password of another application's"));
        g.builderAdd(builder, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributesValue);
        void* properties = g.builderEnd(builder);
        g.builderUnref(builder);
        if (!daemon.Done(path.c_str(), kCollectionInterface, "CreateItem",
                         g.variantNew("(@a{sv}@(oayays)b)", properties, daemon.Secret("not the program's"), 1),
                         "(oo)")) {
            return std::string("the daemon stored nothing in the other collection");
        }
    }
    return LockCollectionOfTheDaemon(address, path);
}

}  // namespace duvran::testing
