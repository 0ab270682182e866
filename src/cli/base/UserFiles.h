// Reading the files and folders the user named or that live in the configuration folder: every
// failure becomes one short refusal (exit 8) that names the file as the user wrote it and says what
// is wrong. Also stable listings, whether a link leads anywhere and real paths. Nothing here writes.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/base/Cancellation.h"
#include "cli/base/CliError.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/files/Files.h"

namespace duvran::cli {

struct UserFiles {
    enum class Encoding { Utf8, Latin1 };

    // Runs the read; a file failure (files::FileError, or a std::system_error of the system's
    // errors but a broken pipe) becomes a CliException carrying Unreadable, and a read stopped by
    // the run's cancellation OperationCancelled. Other failures pass through.
    template <class ReadOperation>
    static auto Read(const std::string& path, std::optional<std::string_view> shown, ReadOperation&& read)
        -> decltype(read()) {
        try {
            return read();
        } catch (const files::ReadStopped&) {
            throw OperationCancelled();
        } catch (const console::ReadStopped&) {
            throw OperationCancelled();
        } catch (const files::FileError& failure) {
            throw CliException(Unreadable(shown.value_or(path), path, failure.failure));
        } catch (const std::system_error& failure) {
            const bool systems = failure.code().category() == std::generic_category() ||
                                 failure.code().category() == std::system_category();
            if (!systems || failure.code() == std::errc::broken_pipe) throw;
            throw CliException(Unreadable(shown.value_or(path), path,
                                          files::FileFailure::FromErrno(failure.code().value())));
        }
    }

    // The whole file as text: a byte-order mark (UTF-8, UTF-16, UTF-32) decides the encoding,
    // UTF-8 without one.
    static std::string ReadAllText(const std::string& path,
                                   std::optional<std::string_view> shown = std::nullopt,
                                   std::stop_token stop = {});
    // A long read looks at `stop` between pieces. The path may name a pipe or a device (/dev/stdin):
    // it is read to its end, and more than kMostInputBytes is refused as too large.
    static std::string ReadAllBytes(const std::string& path,
                                    std::optional<std::string_view> shown = std::nullopt,
                                    std::stop_token stop = {});

    // The reads of files that a folder walk found or that stand for a document: a regular file
    // only, opened without waiting on it, so a FIFO, a device or a socket (or a link to one) is
    // refused as "not a regular file" before anything is read; a whole read holds at most
    // kMostInputBytes.
    static std::string ReadRegularBytes(const std::string& path,
                                        std::optional<std::string_view> shown = std::nullopt,
                                        std::stop_token stop = {});
    static std::string ReadRegularText(const std::string& path,
                                       std::optional<std::string_view> shown = std::nullopt,
                                       std::stop_token stop = {});
    // The whole file in the given encoding (a byte-order mark still wins); the path is shown.
    static std::string ReadRegularText(const std::string& path, Encoding encoding);
    static files::RegularFile OpenRegular(const std::string& path);

    // Standard input to its end, shown as `shown` in a refusal; more than kMostInputBytes is
    // refused as too large rather than held; the same cap holds for every file read whole. The run's stop ends a reading that waits or goes on.
    static std::string ReadStandardInput(console::TextReader& in, std::string_view shown,
                                         std::stop_token stop);
    static constexpr std::size_t kMostInputBytes = std::size_t{256} * 1024 * 1024;
    // Every file and folder directly in the folder, by name in ordinal order ("B" before "a"). Only
    // what went while it was listed is left out: an entry that can't be looked at is refused.
    static std::vector<files::DirectoryEntry> Entries(const std::string& directory);
    // True for what is not a link; for a link, whether the end of its chain exists as the kind of
    // entry it was listed as. False when the chain ends at a missing name or loops.
    static bool LeadsSomewhere(const files::DirectoryEntry& entry) { return files::LeadsSomewhere(entry); }
    // The path made absolute against the current directory with every link on the way resolved,
    // one hop at a time; none past 40 hops.
    static std::optional<std::string> RealPath(std::string_view path, const std::string& currentDirectory) {
        return files::RealPath(path, currentDirectory);
    }

    // "Can't read '<shown>': permission denied." / "broken link to '<target>'." / "not found." /
    // the system's words; exit 8.
    static CliError Unreadable(std::string_view shown, const std::string& path,
                               const files::FileFailure& failure);
};

}  // namespace duvran::cli
