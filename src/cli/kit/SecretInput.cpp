#include "cli/kit/SecretInput.h"

#include <filesystem>
#include <system_error>

#include "cli/base/Shell.h"
#include "cli/base/UserFiles.h"
#include "cli/output/HiddenInput.h"
#include "platform/files/Files.h"
#include "platform/text/Base64.h"

namespace duvran::cli {

namespace {

std::string TrimLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

// The file --from-file names, joined to the current directory when relative, when something other
// than a folder is there. What is no regular file (a pipe, a device, a socket, "<(...)") is left to
// the read, which refuses it by the rule for such files, before anything waits on it.
std::optional<std::string> ExistingFile(const Shell& shell, const std::string& file,
                                        std::optional<CliError>& error) {
    const std::string full = files::JoinPath(shell.CurrentDirectory, file);
    std::error_code failed;
    const auto status = std::filesystem::status(full, failed);
    if (status.type() == std::filesystem::file_type::not_found || std::filesystem::is_directory(status)) {
        error = CliError(ExitCodes::kUsage, "File '" + file + "' doesn't exist.");
        return std::nullopt;
    }
    return full;
}

std::string KiB(std::uintmax_t bytes) {
    return std::to_string(bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0));
}

CliError TooLarge(const std::string& file, std::uintmax_t bytes) {
    return CliError(ExitCodes::kUsage,
                    "'" + file + "' is " + KiB(bytes) + " KiB, over the 128 KiB limit for --as-file.");
}

}  // namespace

bool SecretInput::TryReadValue(Shell& shell, const std::optional<std::string>& file, text::Secret& value,
                               std::optional<CliError>& error) {
    if (file && !file->empty()) {
        const auto full = ExistingFile(shell, *file, error);
        if (!full) return false;
        value = text::Secret(TrimLineEnds(UserFiles::ReadRegularText(*full, *file, shell.Stop())));
        return true;
    }
    if (shell.Keys) {
        // Keys that end before Enter (a terminal that can no longer be read, as by a job left
        // where nobody can give it the terminal) are no value: none is set in place of the one
        // the hub holds.
        auto typed = HiddenInput::ReadAsTyped(shell, "Value: ");
        if (!typed) {
            error = CliError(ExitCodes::kUsage,
                             "No value was given: the terminal's input ended before Enter.", std::nullopt,
                             std::vector<Fix>{{"To read it from a file, run:",
                                               shell.TypedLineWith("--from-file <path>")}});
            return false;
        }
        value = text::Secret(std::move(*typed));
        return true;
    }
    value = text::Secret(TrimLineEnds(UserFiles::ReadStandardInput(shell.In, "<stdin>", shell.Stop())));
    return true;
}

bool SecretInput::TryReadFile(Shell& shell, const std::optional<std::string>& file, text::Secret& value,
                              std::optional<CliError>& error) {
    if (!file || file->empty()) {
        error = CliError(ExitCodes::kUsage, "--as-file needs --from-file <path>.");
        return false;
    }
    const auto full = ExistingFile(shell, *file, error);
    if (!full) return false;
    // The size first, so that a large file is never read; an unknown size is left to the read.
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(*full, failed);
    if (!failed && size > kMostFileBytes) {
        error = TooLarge(*file, size);
        return false;
    }
    const std::string bytes = UserFiles::ReadRegularBytes(*full, *file, shell.Stop());
    // A file that grew since its size was read.
    if (bytes.size() > kMostFileBytes) {
        error = TooLarge(*file, bytes.size());
        return false;
    }
    value = text::Secret(text::Base64Encode(bytes));
    return true;
}

}  // namespace duvran::cli
