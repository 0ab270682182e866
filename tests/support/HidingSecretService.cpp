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
// A collection beside the default one, holding nothing of the program's: a database of another
// application's.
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
    std::string label;
    Attributes attributes;
    std::string secret;
    unsigned registration = 0;
};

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
    bool locked = false;
    // The other collection, listed once it is made.
    bool another = false;
    bool anotherLocked = false;

    std::mutex pauseMutex;
    std::condition_variable resumed;
    bool paused = false;

    explicit Impl(const Gio& gio) : g(gio) {}

    static std::string ItemPath(int id) { return std::string(kCollectionPath) + "/" + std::to_string(id); }

    // The item a path names, or none.
    Item* Find(std::string_view path, int* id = nullptr) {
        const std::string prefix = std::string(kCollectionPath) + "/";
        if (!path.starts_with(prefix)) return nullptr;
        const std::string number(path.substr(prefix.size()));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        const auto found = items.find(std::stoi(number));
        if (found == items.end()) return nullptr;
        if (id != nullptr) *id = found->first;
        return &found->second;
    }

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

    // What a locked collection hides: everything.
    std::vector<std::string> Matching(const Attributes& wanted) const {
        std::vector<std::string> found;
        if (locked) return found;
        for (const auto& [id, item] : items) {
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

    int Store(std::string label, Attributes attributes, std::string secret, bool replace) {
        if (replace) {
            for (auto& [id, item] : items) {
                if (item.attributes == attributes) {
                    item.label = std::move(label);
                    item.secret = std::move(secret);
                    return id;
                }
            }
        }
        const int id = nextItem++;
        Item& item = items[id];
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
            const auto found = Matching(AttributesOf(wanted));
            g.variantUnref(wanted);
            return g.returnValue(invocation, g.variantNew("(@ao@ao)", Paths(found), Paths({})));
        }
        if (method == "Unlock" || method == "Lock") {
            void* objects = g.childValue(parameters, 0);
            const auto paths = PathsOf(objects);
            g.variantUnref(objects);
            if (method == "Lock") {
                for (const auto& path : paths) (path == kOtherPath ? anotherLocked : locked) = true;
                return g.returnValue(invocation, g.variantNew("(@aoo)", Paths(paths), kNoPrompt));
            }
            // No one is there to answer an unlock prompt: what is locked stays locked.
            std::vector<std::string> open;
            for (const auto& path : paths) {
                if (!(path == kOtherPath ? anotherLocked : locked)) open.push_back(path);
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
                if (item == nullptr || locked) continue;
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
        if (path == kOtherPath) {
            if (method == "SearchItems") return g.returnValue(invocation, g.variantNew("(@ao)", Paths({})));
            if (anotherLocked) return g.returnError(invocation, kIsLocked, "the collection is locked");
            return g.returnError(invocation, kNotSupported, "not served here");
        }
        if (method == "SearchItems") {
            void* wanted = g.childValue(parameters, 0);
            const auto found = Matching(AttributesOf(wanted));
            g.variantUnref(wanted);
            return g.returnValue(invocation, g.variantNew("(@ao)", Paths(found)));
        }
        if (method == "CreateItem") {
            if (locked) return g.returnError(invocation, kIsLocked, "the collection is locked");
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
            const int id = Store(std::move(label), std::move(attributes), std::move(value), replace != 0);
            return g.returnValue(invocation, g.variantNew("(oo)", ItemPath(id).c_str(), kNoPrompt));
        }
        g.returnError(invocation, kNotSupported, "not served here");
    }

    void ItemCall(const std::string& path, std::string_view method, void* parameters, void* invocation) {
        int id = 0;
        Item* item = Find(path, &id);
        if (item == nullptr) return g.returnError(invocation, kNoSuchObject, "no such item");
        if (locked) return g.returnError(invocation, kIsLocked, "the collection is locked");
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
            if (another) return Paths({kCollectionPath, kOtherPath});
            return Paths({kCollectionPath});
        }
        if (property == "Locked") return g.newBoolean((path == kOtherPath ? anotherLocked : locked) ? 1 : 0);
        if (property == "Created" || property == "Modified") return g.newUint64(0);
        if (path == kOtherPath) return property == "Items" ? Paths({}) : g.newString("Other");
        if (interface == kCollectionInterface) {
            if (property == "Items") {
                std::vector<std::string> listed;
                if (!locked) {
                    for (const auto& [id, item] : items) listed.push_back(ItemPath(id));
                }
                return Paths(listed);
            }
            return g.newString("Login");
        }
        const Item* item = Find(path);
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

std::map<std::string, std::string> HidingSecretService::Keys() const {
    std::map<std::string, std::string> keys;
    if (!impl_) return keys;
    impl_->Run([&] {
        for (const auto& [id, item] : impl_->items) {
            const auto entry = item.attributes.find("entry");
            if (entry != item.attributes.end()) keys[entry->second] = item.secret;
        }
    });
    return keys;
}

void HidingSecretService::Plant(std::string_view entry, std::string_view key) {
    if (!impl_) return;
    impl_->Run([&] {
        impl_->Store(
            "duvran:" + std::string(entry),
            {{"application", "duvran"}, {"entry", std::string(entry)}, {"xdg:schema", "duvran.ApiKey"}},
            std::string(key), true);
    });
}

void HidingSecretService::Clear() {
    if (!impl_) return;
    impl_->Run([&] {
        std::vector<int> all;
        for (const auto& [id, item] : impl_->items) all.push_back(id);
        for (int id : all) impl_->Remove(id);
    });
}

void HidingSecretService::Lock() {
    if (impl_) impl_->Run([&] { impl_->locked = true; });
}

void HidingSecretService::Unlock() {
    if (impl_) impl_->Run([&] { impl_->locked = false; });
}

void HidingSecretService::LockAnother() {
    if (!impl_) return;
    impl_->Run([&] {
        impl_->another = true;
        impl_->anotherLocked = true;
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

std::optional<std::string> LockAnotherCollectionOfTheDaemon(const std::string& address) {
    const Gio* gio = LoadGio();
    if (gio == nullptr) return std::string("no GIO library (libgio-2.0.so.0) on this machine");
    const Gio& g = *gio;
    GError* error = nullptr;
    // One connection for all three calls: the session the password travels in is this connection's.
    void* connection =
        g.connectionNew(address.c_str(), kConnectionClient | kConnectionMessageBus, nullptr, nullptr, &error);
    if (connection == nullptr) {
        if (error != nullptr) g.errorFree(error);
        return std::string("the bus could not be reached");
    }
    const auto call = [&](const char* interface, const char* method, void* parameters,
                          const char* replyType) -> void* {
        void* reply = g.callSync(connection, "org.freedesktop.secrets", kServicePath, interface, method,
                                 parameters, Type(replyType), 0, -1, nullptr, &error);
        if (reply == nullptr && error != nullptr) {
            g.errorFree(error);
            error = nullptr;
        }
        return reply;
    };
    std::optional<std::string> failed;
    std::string session;
    std::string collection;
    if (void* reply =
            call(kServiceInterface, "OpenSession", g.variantNew("(sv)", "plain", g.newString("")), "(vo)")) {
        const char* path = nullptr;
        g.getChild(reply, 1, "&o", &path);
        session = path;
        g.variantUnref(reply);
    } else {
        failed = "the daemon opened no session";
    }
    if (!failed) {
        void* builder = g.builderNew(Type("a{sv}"));
        g.builderAdd(builder, "{sv}", "org.freedesktop.Secret.Collection.Label", g.newString("other"));
        void* properties = g.builderEnd(builder);
        g.builderUnref(builder);
        constexpr std::string_view kPassword = "a password no start of the daemon is given";
        void* secret =
            g.variantNew("(o@ay@ays)", session.c_str(), g.newFixedArray(Type("y"), nullptr, 0, 1),
                         g.newFixedArray(Type("y"), kPassword.data(), kPassword.size(), 1), "text/plain");
        if (void* reply =
                call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "CreateWithMasterPassword",
                     g.variantNew("(@a{sv}@(oayays))", properties, secret), "(o)")) {
            const char* path = nullptr;
            g.getChild(reply, 0, "&o", &path);
            collection = path;
            g.variantUnref(reply);
        } else {
            failed = "the daemon made no collection";
        }
    }
    if (!failed) {
        const char* paths[] = {collection.c_str(), nullptr};
        if (void* reply =
                call(kServiceInterface, "Lock", g.variantNew("(@ao)", g.newObjv(paths, 1)), "(aoo)")) {
            g.variantUnref(reply);
        } else {
            failed = "the daemon did not lock the collection";
        }
    }
    g.closeSync(connection, nullptr, nullptr);
    g.objectUnref(connection);
    return failed;
}

}  // namespace duvran::testing
