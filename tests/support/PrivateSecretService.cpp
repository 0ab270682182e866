#include "support/PrivateSecretService.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ProgramEnvironment.h"

namespace duvran::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPassword = "keyring-of-the-test";
constexpr std::string_view kBesidePassword = "second-keyring-of-the-test";
constexpr std::string_view kDefaultPath = "/org/freedesktop/secrets/collection/login";
constexpr std::string_view kApplication = "duvran";
// The label and the schema the program's keyring gives each key it stores.
constexpr std::string_view kLabel = "duvran:";
constexpr std::string_view kSchema = "duvran.ApiKey";

std::optional<std::string> OnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string full = folder + "/" + std::string(name);
        if (!folder.empty() && ::access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() { Close(); }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    void Close() {
        CloseRead();
        CloseWrite();
    }
};

// Starts the program with standard input and output on the pipes given (else /dev/null), standard
// error on /dev/null, in a process group of its own; -1 when it can't be started.
pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const Pipe* input, const Pipe* output) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables = EnvironmentWith(environment);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, input->read, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, output->write, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

PrivateSecretService::PrivateSecretService(Kind kind) : kind_(kind) {
    const std::vector<const char*> programs =
        kind_ == Kind::ListsLockedItems
            ? std::vector<const char*>{"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool"}
            : std::vector<const char*>{"dbus-daemon"};
    for (const char* program : programs) {
        if (!OnPath(program)) {
            missing_ = std::string("no ") + program + " on this machine (scripts/install-deps installs it)";
            return;
        }
    }
    for (const char* folder : {"home", "runtime", "data"}) ::mkdir((folder_ / folder).c_str(), 0700);
    const std::string configuration =
        folder_.Write("bus.conf",
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>session</type>\n"
                      "  <listen>unix:path=" +
                          (folder_ / "bus") +
                          "</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n");
    {
        Pipe said;
        bus_ =
            Start({*OnPath("dbus-daemon"), "--config-file=" + configuration, "--nofork", "--print-address=1"},
                  {"DISPLAY", "WAYLAND_DISPLAY"}, nullptr, &said);
        said.CloseWrite();
        if (bus_ < 0) {
            missing_ = "dbus-daemon did not start";
            return;
        }
        // The address is its first line; the daemon writes nothing more there.
        std::string line;
        char c;
        while (::read(said.read, &c, 1) == 1 && c != '\n') line.push_back(c);
        address_ = line;
    }
    if (address_.empty()) {
        missing_ = "dbus-daemon gave no address";
        return;
    }
    if (kind_ == Kind::HidesLockedItems) {
        hiding_ = std::make_unique<HidingSecretService>(address_);
        missing_ = hiding_->Missing();
        return;
    }
    if (auto failed = StartKeyring()) missing_ = *failed;
}

std::optional<std::string> PrivateSecretService::StartKeyring() {
    {
        Pipe password;
        keyring_ = Start(
            {*OnPath("gnome-keyring-daemon"), "--foreground", "--unlock", "--components=secrets"},
            [this] {
                std::vector<std::string> environment = Environment();
                environment.push_back("HOME=" + (folder_ / "home"));
                environment.push_back("XDG_DATA_HOME=" + (folder_ / "data"));
                environment.push_back("XDG_CONFIG_HOME=" + (folder_ / "home"));
                return environment;
            }(),
            &password, nullptr);
        password.CloseRead();
        [[maybe_unused]] auto written = ::write(password.write, kPassword.data(), kPassword.size());
        password.CloseWrite();
        if (keyring_ < 0) return "gnome-keyring-daemon did not start";
    }
    // Ready once it stores a key.
    const auto until = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (Tool({"store", "--label=ready", "application", "duvran-ready"}, "ready").code == 0) {
            Tool({"clear", "application", "duvran-ready"});
            return std::nullopt;
        }
        if (Clock::now() >= until) return "the keyring daemon did not take a key within 20 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string PrivateSecretService::PathOf(Collection which) const {
    if (which == Collection::Default) return std::string(kDefaultPath);
    if (beside_.empty()) {
        std::string path;
        if (!MakeCollectionOfTheDaemon(address_, "second", kBesidePassword, path)) beside_ = path;
    }
    return beside_;
}

void PrivateSecretService::Lock(Collection which, bool hides) const {
    if (hiding_) return hiding_->Lock(which, hides);
    // The keyring unlocked at start is the login collection, which is also the default one.
    [[maybe_unused]] auto failed = LockCollectionOfTheDaemon(address_, PathOf(which));
}

bool PrivateSecretService::Unlock(Collection which) {
    if (hiding_) {
        hiding_->Unlock(which);
        return true;
    }
    const std::string path = PathOf(which);
    if (!UnlockCollectionOfTheDaemon(address_, path, which == Collection::Default ? kPassword : kBesidePassword))
        return true;
    if (which != Collection::Default) return false;
    // Its keyring file holds what was stored; a daemon started with the password opens it unlocked.
    Stop(keyring_);
    return !StartKeyring().has_value();
}

std::optional<std::string> PrivateSecretService::LockAnother(bool hides) {
    if (anotherLocked_) return std::nullopt;
    if (hiding_) {
        hiding_->LockAnother(hides);
    } else if (auto failed = LockAnotherCollectionOfTheDaemon(address_)) {
        return failed;
    }
    anotherLocked_ = true;
    return std::nullopt;
}

void PrivateSecretService::Pause() const {
    if (hiding_) return hiding_->Pause();
    if (keyring_ > 0) ::kill(-keyring_, SIGSTOP);
}

void PrivateSecretService::Resume() const {
    if (hiding_) return hiding_->Resume();
    if (keyring_ > 0) ::kill(-keyring_, SIGCONT);
}

PrivateSecretService::~PrivateSecretService() {
    hiding_.reset();
    Stop(keyring_);
    Stop(bus_);
}

void PrivateSecretService::Stop(pid_t& group) {
    if (group <= 0) return;
    ::kill(-group, SIGTERM);
    ::kill(-group, SIGCONT);  // a paused one takes it too
    const auto until = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(group, &status, WNOHANG) == 0) {
        if (Clock::now() >= until) {
            ::kill(-group, SIGKILL);
            ::waitpid(group, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    group = -1;
}

std::vector<std::string> PrivateSecretService::Environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + (folder_ / "runtime"), "DISPLAY",
            "WAYLAND_DISPLAY"};
}

PrivateSecretService::Ran PrivateSecretService::Tool(const std::vector<std::string>& arguments,
                                                     std::string_view input) const {
    std::vector<std::string> words{*OnPath("secret-tool")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Pipe in;
    Pipe out;
    const pid_t pid = Start(words, Environment(), &in, &out);
    in.CloseRead();
    out.CloseWrite();
    if (pid < 0) return {};
    // A tool that ends before it reads its input must fail its call, not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] auto written = ::write(in.write, input.data(), input.size());
    in.CloseWrite();
    Ran ran;
    ran.out = ReadAll(out.read);
    ran.code = WaitFor(pid);
    return ran;
}

std::map<std::string, std::string> PrivateSecretService::Keys(std::optional<Collection> in) const {
    if (hiding_) return hiding_->Keys(in);
    // Each item is a block of lines: its path in brackets, then "label = ...", "secret = ..." and
    // the rest (the attributes go to standard error). The label names the entry; the keys of one
    // collection are asked of the daemon itself, which secret-tool doesn't tell them apart by.
    if (in) {
        if (*in != Collection::Default && beside_.empty()) return {};
        return KeysInCollectionOfTheDaemon(address_, *in == Collection::Default ? std::string(kDefaultPath) : beside_);
    }
    std::map<std::string, std::string> keys;
    std::istringstream lines(Tool({"search", "--all", "application", std::string(kApplication)}).out);
    std::string entry;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[")) {
            entry.clear();
        } else if (line.starts_with("label = ")) {
            entry = line.substr(8);
            if (entry.starts_with(kLabel)) entry.erase(0, kLabel.size());
        } else if (line.starts_with("secret = ")) {
            keys[entry] = line.substr(9);
        }
    }
    return keys;
}

void PrivateSecretService::Plant(std::string_view entry, std::string_view key, Collection in) const {
    if (hiding_) return hiding_->Plant(entry, key, in);
    std::vector<std::string> words{"store", "--label=" + std::string(kLabel) + std::string(entry)};
    if (in != Collection::Default) words.push_back("--collection=" + PathOf(in));
    for (const auto& word : {std::string("application"), std::string(kApplication), std::string("entry"),
                             std::string(entry), std::string("xdg:schema"), std::string(kSchema)})
        words.push_back(word);
    Tool(words, key);
}

void PrivateSecretService::Clear() const {
    if (hiding_) return hiding_->Clear();
    Tool({"clear", "application", std::string(kApplication)});
}

}  // namespace duvran::testing
