/*
 * Reads user-named files, folders and standard input, and turns failures into refusals worded in
 * one place. The file and input reads pass a lambda to Read, which catches what it throws and asks
 * Unreadable for the sentence; Entries does its own catching because the failing path may differ
 * from the folder asked for. Text variants fetch the bytes first and decode them after Read has
 * returned.
 */
#include "cli/base/UserFiles.h"

#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// The UTF-32 little-endian mark needs no test of its own, since it begins with the bytes FF FE.
// The explicit length 4 is needed because the last mark starts with zero bytes: without it the
// view would be empty and match any text.
bool StartsWithMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4));
}

std::string Sentence(std::string message) {
    if (!message.empty() && message.back() != '.') message.push_back('.');
    return message;
}

std::string InEncoding(std::string bytes, UserFiles::Encoding encoding) {
    if (encoding == UserFiles::Encoding::Latin1 && !StartsWithMark(bytes)) return text::FromLatin1(bytes);
    return files::DecodeText(std::move(bytes));
}

}  // namespace

std::string UserFiles::ReadAllText(const std::string& path, std::optional<std::string_view> shown,
                                   std::stop_token stop) {
    return files::DecodeText(ReadAllBytes(path, shown, stop));
}

std::string UserFiles::ReadAllBytes(const std::string& path, std::optional<std::string_view> shown,
                                    std::stop_token stop) {
    return Read(path, shown, [&] { return files::ReadAllBytes(path, kMostInputBytes, stop); });
}

std::string UserFiles::ReadRegularBytes(const std::string& path, std::optional<std::string_view> shown,
                                        std::stop_token stop) {
    return Read(path, shown, [&] { return files::ReadRegularFile(path, kMostInputBytes, stop); });
}

std::string UserFiles::ReadRegularText(const std::string& path, std::optional<std::string_view> shown,
                                       std::stop_token stop) {
    return files::DecodeText(ReadRegularBytes(path, shown, stop));
}

std::string UserFiles::ReadRegularText(const std::string& path, Encoding encoding) {
    return InEncoding(ReadRegularBytes(path), encoding);
}

// Only the opening runs inside Read. Failures of later reads on the returned file are not turned
// into refusals here.
files::RegularFile UserFiles::OpenRegular(const std::string& path) {
    return Read(path, std::nullopt, [&] { return files::RegularFile(path, files::RegularFile::Access::Read); });
}

std::string UserFiles::ReadStandardInput(console::TextReader& in, std::string_view shown,
                                         std::stop_token stop) {
    const std::string path(shown);
    try {
        return Read(path, shown, [&] { return in.ReadToEnd(kMostInputBytes, stop); });
    } catch (const console::InputTooLarge& failure) {
        // The shift turns bytes into MiB: a cap of kMostInputBytes, 256 * 1024 * 1024, shows as
        // 256. Unreadable adds the full stop.
        throw CliException(
            Unreadable(shown, path,
                       files::FileFailure::Described("too large (more than " +
                                                     std::to_string(failure.Cap >> 20) + " MiB)")));
    }
}


std::vector<files::DirectoryEntry> UserFiles::Entries(const std::string& directory) {
    // The refusal names what couldn't be looked at: the folder, or the entry in it.
    try {
        return files::Entries(directory);
    } catch (const files::FileError& failure) {
        // The failure's own path is passed twice, so the link check in Unreadable looks at the
        // entry that failed and not at the folder.
        throw CliException(Unreadable(failure.path, failure.path, failure.failure));
    }
}

CliError UserFiles::Unreadable(std::string_view shown, const std::string& path,
                               const files::FileFailure& failure) {
    const std::string lead = "Can't read '" + std::string(shown) + "': ";
    // Denied access is settled first, before the path is looked at again.
    if (failure.kind == files::FileFailure::Kind::AccessDenied) {
        return CliError(ExitCodes::kBadInput, lead + "permission denied.");
    }
    // Must come before the not-found case: opening a link whose target is missing also fails as
    // not found, which would hide that the name itself exists. A path for which LinkTarget gives
    // nothing falls through to the messages below.
    if (!files::LeadsSomewhere(path)) {
        if (auto target = files::LinkTarget(path)) {
            return CliError(ExitCodes::kBadInput, lead + "broken link to '" + *target + "'.");
        }
    }
    if (failure.kind == files::FileFailure::Kind::NotFound)
        return CliError(ExitCodes::kBadInput, lead + "not found.");
    return CliError(ExitCodes::kBadInput, lead + Sentence(failure.message));
}

}  // namespace duvran::cli
