/*
 * Collects the files of an integration directory with the digest and size of the bytes to send,
 * plus notes on what was left out or taken from elsewhere. Walker goes through the tree depth
 * first, gathers both lists in its fields and sorts them once at the end. Each file passes through
 * IntegrationWalk::Source, which can also be called alone to refresh one entry. It either holds a
 * text file in memory to change its line ends or streams the file in pieces.
 */
#include "cli/documents/IntegrationWalk.h"

#include <algorithm>
#include <utility>

#include "cli/base/Cancellation.h"
#include "cli/base/UserFiles.h"
#include "cli/documents/LineEndings.h"
#include "cli/documents/LocalPaths.h"
#include "contracts/grammars/Digests.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Good for one Run only, since Run moves the result out. Notes are held with the path they are
// about until they are sorted; only their text is handed on.
class Walker {
  public:
    // rootReal_ is computed from root_, so root_ has to stay declared before it. Resolving the
    // root lets Outside compare two real paths even when the directory itself is reached through a
    // link.
    Walker(std::string root, std::stop_token stop)
        : root_(std::move(root)), rootReal_(UserFiles::RealPath(root_, root_).value_or(root_)),
          stop_(std::move(stop)) {}

    IntegrationWalk::Walked Run() {
        Folder(root_, "");
        // Makes the result independent of the order in which folders are listed. Whole paths are
        // compared, so "a.yaml" comes before "a/b.yaml", because '.' sorts before '/'.
        std::sort(walked_.Files.begin(), walked_.Files.end(), [](const SourceFile& a, const SourceFile& b) {
            return text::CompareOrdinal(a.Path, b.Path) < 0;
        });
        std::stable_sort(notes_.begin(), notes_.end(), [](const auto& a, const auto& b) {
            return text::CompareOrdinal(a.first, b.first) < 0;
        });
        for (auto& note : notes_) walked_.Notes.push_back(std::move(note.second));
        return std::move(walked_);
    }

  private:
    void Folder(const std::string& folder, const std::string& relativeFolder) {
        // Looked at once per folder; within a folder the stop is passed on to the reading of each
        // file.
        ThrowIfCancelled(stop_);
        for (const files::DirectoryEntry& entry : UserFiles::Entries(folder)) {
            const std::string relative =
                relativeFolder.empty() ? entry.name : relativeFolder + "/" + entry.name;
            if (entry.isDirectory) {
                // The two names are tested before the link check, so a link to a folder with such
                // a name gets this note as well.
                if (entry.name == ".git") {
                    Note(relative, "'" + relative + "/' isn't uploaded.");
                } else if (entry.name == ".camel-jbang") {
                    Note(relative, "'" + relative + "/' isn't uploaded: it's Camel JBang's run state.");
                } else if (!entry.isLink) {
                    // Only real folders are entered. Following links to folders could lead back to
                    // a parent and never end.
                    Folder(entry.path, relative);
                } else {
                    std::string note = "'" + relative + "/' isn't uploaded: it links to folder '" +
                                       files::LinkTarget(entry.path).value_or("") + "'.";
                    // The advice is given only for a target outside the directory; one inside
                    // already lies in the tree being walked.
                    if (Outside(entry.path))
                        note += " Copy the files into the integration's directory to upload them.";
                    Note(relative, std::move(note));
                }
            } else if (entry.isLink && !UserFiles::LeadsSomewhere(entry)) {
                // Caught before Source, where trying to read the missing target would refuse the
                // whole walk.
                Note(relative, "'" + relative + "' isn't uploaded: it's a broken link to '" +
                                   files::LinkTarget(entry.path).value_or("") + "'.");
            } else {
                // Links to files are followed and uploaded under the link's own path. Only a
                // target outside the directory is worth a note.
                if (entry.isLink && Outside(entry.path)) {
                    Note(relative, "'" + relative + "' is uploaded from '" + RealPath(entry.path) +
                                       "', outside the integration's directory.");
                }
                walked_.Files.push_back(IntegrationWalk::Source(relative, entry.path, stop_));
            }
        }
    }

    std::string RealPath(const std::string& path) const {
        // A path that can't be resolved is judged as it is written.
        return UserFiles::RealPath(path, root_).value_or(path);
    }
    bool Outside(const std::string& path) const { return !LocalPaths::Within(rootReal_, RealPath(path)); }
    void Note(const std::string& relative, std::string text) {
        notes_.emplace_back(relative, std::move(text));
    }

    std::string root_;
    std::string rootReal_;
    std::stop_token stop_;
    IntegrationWalk::Walked walked_;
    std::vector<std::pair<std::string, std::string>> notes_;
};

// A file of any size: the run's stop is looked at between pieces, so a Ctrl+C ends even the digest
// of a file of many gigabytes at once.
SourceFile Streamed(std::string path, std::string localPath, const std::stop_token& stop) {
    return UserFiles::Read(localPath, std::nullopt, [&] {
        files::RegularFile file(localPath, files::RegularFile::Access::Read);
        crypto::Sha256Stream digest;
        // Counted from the bytes that were hashed rather than asked of the file system, so size
        // and digest describe the same content.
        std::int64_t size = 0;
        char buffer[65536];
        while (std::size_t count = file.Read(buffer, sizeof buffer)) {
            if (stop.stop_requested()) throw files::ReadStopped{};
            digest.Update(std::string_view(buffer, count));
            size += static_cast<std::int64_t>(count);
        }
        return SourceFile{std::move(path), contracts::Sha256Digest::FromHash(digest.Finish()), size,
                          std::move(localPath), nullptr};
    });
}

}  // namespace

IntegrationWalk::Walked IntegrationWalk::Walk(const std::string& folder, std::stop_token stop) {
    return Walker(LocalPaths::Full(files::CurrentDirectory(), folder), std::move(stop)).Run();
}

SourceFile IntegrationWalk::Source(std::string path, std::string localPath, std::stop_token stop) {
    // The upload path decides the format, not the local path, which may have another name.
    if (!LineEndings::IsLineFeedFormat(path)) return Streamed(std::move(path), std::move(localPath), stop);
    std::string bytes = UserFiles::ReadRegularBytes(localPath, std::nullopt, stop);
    // A copy comes back only when the line ends change. "a\r\nb" is 4 bytes on disk but is sent as
    // "a\nb", so the digest and the size of 3 are those of the copy.
    if (auto copy = LineEndings::WithLineFeeds(bytes)) {
        auto sent = std::make_shared<const std::string>(std::move(*copy));
        // Braced initializers are evaluated from left to right, so the digest and size are taken
        // before sent is moved into the last field.
        return SourceFile{std::move(path), contracts::Sha256Digest::DigestOf(*sent),
                          static_cast<std::int64_t>(sent->size()), std::move(localPath), std::move(sent)};
    }
    return SourceFile{std::move(path), contracts::Sha256Digest::DigestOf(bytes),
                      static_cast<std::int64_t>(bytes.size()), std::move(localPath), nullptr};
}

}  // namespace duvran::cli
