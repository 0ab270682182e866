#include "cli/core/Client.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "cli/base/RunRefusals.h"
#include "cli/base/UsageRefusal.h"
#include "cli/base/Yaml.h"
#include "cli/client/ApiFailure.h"
#include "cli/core/CommandTree.h"
#include "cli/output/Paging.h"
#include "platform/cmdline/Parser.h"
#include "platform/files/Files.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

// Once the run is cancelled, gives the running action the shell's grace to finish; an action still
// running after it is abandoned, and the process ends with 130 or 143.
class GraceWatch {
  public:
    explicit GraceWatch(Shell& shell) : shell_(shell) { onStop_.emplace(shell.Stop(), Starter{this}); }

    ~GraceWatch() {
        onStop_.reset();  // no timer starts after this, and one being started is in place
        {
            std::lock_guard held(lock_);
            done_ = true;
        }
        ended_.notify_all();
        if (timer_.joinable()) timer_.join();
    }

    GraceWatch(const GraceWatch&) = delete;
    GraceWatch& operator=(const GraceWatch&) = delete;

  private:
    struct Starter {
        GraceWatch* watch;
        // Runs inside the request for the stop, where nothing may be thrown. Without a timer the
        // action still sees the stop; only its grace goes unwatched.
        void operator()() const noexcept {
            try {
                watch->Start();
            } catch (...) {
            }
        }
    };

    void Start() {
        std::lock_guard held(lock_);
        if (done_ || timer_.joinable()) return;
        timer_ = std::thread([this] {
            std::unique_lock waiting(lock_);
            if (ended_.wait_for(waiting, shell_.Grace, [this] { return done_; })) return;
            waiting.unlock();
            shell_.AbandonRun(shell_.Cancellation.AbandonedExitCode());
        });
    }

    Shell& shell_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread timer_;
    std::optional<std::stop_callback<Starter>> onStop_;  // last: it calls into the members above
};

std::string FileWords(const files::FileError& failure) {
    return failure.failure.message + ": '" + failure.path + "'";
}

// A failure the runner has no words for: its own message, exit 1; never a second failure.
int Unexpected(Shell& shell, std::string_view message) {
    try {
        return shell.Fail(RunRefusals::Unexpected(message));
    } catch (...) {
        return ExitCodes::kRefused;
    }
}

// What was held is given back by now, so the message has room to be printed; if not, the exit code
// still says it.
int OutOfMemory(Shell& shell) {
    try {
        return shell.Fail(RunRefusals::OutOfMemory());
    } catch (...) {
        return ExitCodes::kOutOfMemory;
    }
}

}  // namespace

int Client::Run(const std::vector<std::string>& arguments, Shell& shell, const TreeExtension& extend) {
    BuiltTree tree;
    return Run(arguments, shell, tree, extend);
}

int Client::Run(const std::vector<std::string>& arguments, Shell& shell, BuiltTree& tree,
                const TreeExtension& extend) {
    std::optional<cmdline::ParseResult> parse;
    try {
        if (!tree.Root) {
            tree = CommandTree::Build(shell);
            if (extend) extend(*tree.Root, *tree.Options, shell);
        }
        parse.emplace(cmdline::Parser::Parse(*tree.Root, arguments));
        return RunCommand(*parse, *tree.Options, shell);
    } catch (const console::WriteStopped&) {
        return ExitCodes::kCancelled;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(shell);
    } catch (const std::length_error&) {
        // A size beyond what any allocation can hold: the same want of memory.
        return OutOfMemory(shell);
    } catch (const std::exception& failure) {
        if (console::StandardStreams::IsBrokenPipe(failure)) {
            // The program reading the output has gone: a listing has nothing more to say, while a
            // command that writes must say that its work may be half done.
            if (parse && tree.Options->Common.Writes(*parse)) return StoppedPartWay(shell);
            return ExitCodes::kSuccess;
        }
        return Unexpected(shell, failure.what());
    } catch (...) {
        return Unexpected(shell, {});
    }
}

int Client::RunCommand(const cmdline::ParseResult& parse, const TreeOptions& options, Shell& shell) {
    const cmdline::InvocationSettings settings{&shell.Out, &shell.Error, shell.OutputWidth()};

    // Before any refusal is printed, so that refusals come without colour too.
    const auto& noColor = *options.Common.NoColor;
    if (const auto* given = parse.Find(noColor);
        given != nullptr && given->Errors().empty() && parse.GetValue(noColor)) {
        shell.NoColor = true;
    }

    // A line that did not parse, or that reached a command group with nothing of its own to run. The
    // parser never takes a word that names an option for another option's value, so such a line
    // ends here as that option's missing value.
    if (!parse.Errors().empty() || parse.GetAction() == nullptr) {
        CliError refusal = UsageRefusal::Of(parse);
        // A word its place refused where that place takes it as written: the line that gives it so.
        const auto& unmatched = parse.UnmatchedTokens();
        if (auto written = Paging::AsWritten(parse);
            written && !unmatched.empty() &&
            refusal.Message == cmdline::Parser::Unrecognized(unmatched.front())) {
            if (!refusal.Fixes) refusal.Fixes.emplace();
            refusal.Fixes->insert(refusal.Fixes->begin(), std::move(*written));
        }
        return shell.Fail(refusal);
    }

    Paging::Keep(shell, parse);
    shell.Writes = HubWrites{};
    GraceWatch grace(shell);
    try {
        const int code = parse.GetAction()->Invoke(parse, settings);
        // A change whose answer isn't the API's never ends as a plain success.
        if (code == ExitCodes::kSuccess && shell.Writes.Unusable) return shell.Fail(*shell.Writes.Unusable);
        return code;
    } catch (const OperationCancelled&) {
        return ExitCodes::kCancelled;
    } catch (const console::WriteStopped&) {
        // The output stopped taking bytes and the run was cancelled meanwhile: its output ends here.
        return ExitCodes::kCancelled;
    } catch (const CliException& failure) {
        return shell.Fail(failure.Error());
    } catch (const json::JsonWriteError& failure) {
        return shell.Fail(RunRefusals::UnwritableJson(failure));
    } catch (const json::JsonError&) {
        // After a write the hub took, a reply that does not read never stands as a bare failure.
        return shell.Fail(shell.Writes.Took ? ApiFailure::UnreadableAfterWrite(shell.Writes)
                                            : RunRefusals::UnreadableReply());
    } catch (const YamlError& failure) {
        return shell.Fail(RunRefusals::UnreadableYaml(&failure));
    } catch (const files::FileError& failure) {
        return shell.Fail(RunRefusals::FileFailure(FileWords(failure)));
    } catch (const console::StreamWriteError& failure) {
        // A write that never left changed nothing, whatever the command would have written.
        const bool sent = shell.Writes.Sent && options.Common.Writes(parse);
        const RunRefusals::Change change = shell.ChangeSaved ? RunRefusals::Change::Saved
                                           : sent            ? RunRefusals::Change::MayBeMade
                                                             : RunRefusals::Change::None;
        return shell.Fail(RunRefusals::OutputFailure(failure.Descriptor(), failure.code().message(), change));
    } catch (const std::system_error& failure) {
        if (console::StandardStreams::IsBrokenPipe(failure)) throw;
        return shell.Fail(RunRefusals::FileFailure(failure.code().message()));
    }
}

int Client::StoppedPartWay(Shell& shell) {
    try {
        shell.Fail(RunRefusals::StoppedPartWay());
    } catch (...) {
        // Standard error may have gone with standard output: the code still says it.
    }
    return ExitCodes::kBadInput;
}

}  // namespace duvran::cli
