// Reading files and folders the user named: failures as values, stable listings, link chains
// followed one hop at a time, regular files opened without ever waiting on them, bounded waits for
// a file's lock, and whole-file writes that never leave half a file, or a copy of it, behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::files {

// Why a file operation failed, in the few kinds the program words differently.
struct FileFailure {
    enum class Kind { NotFound, AccessDenied, Other };
    Kind kind = Kind::Other;
    int error = 0;        // errno
    std::string message;  // the operating system's words for it

    static FileFailure FromErrno(int error);
    // A failure the system has no code for, in our own words (kind Other).
    static FileFailure Described(std::string message);
};

// Thrown by the reading helpers below; callers turn it into the program's own refusal.
struct FileError {
    std::string path;
    FileFailure failure;
};

// Throws the FileError of a failed call on `path` whose errno is `error`.
[[noreturn]] void ThrowFileError(const std::string& path, int error);

struct DirectoryEntry {
    std::string name;
    std::string path;
    bool isDirectory = false;
    bool isLink = false;
};

// A file descriptor, closed with it. Move-only.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

// Thrown by a read that found the caller's stop requested between two pieces, or while it waited
// for a pipe or a device to give more.
struct ReadStopped {};
// Thrown by a write that found the caller's stop requested just before its rename: the file at the
// path is as it was.
struct WriteStopped {};

constexpr int kMaxLinkHops = 40;
// How long a lock is waited for, and how often it is tried meanwhile.
constexpr std::chrono::milliseconds kLockWait{2000};
constexpr std::chrono::milliseconds kLockRetry{10};

// The whole file's bytes; `stop` is looked at between pieces (ReadStopped). Throws FileError.
// A pipe, a FIFO or a device (/dev/stdin) is waited for in poll beside `stop`, from the open on: a
// FIFO without a writer yet waits for one, and a silent writer holds nothing once `stop` is
// requested.
std::string ReadAllBytes(const std::string& path, std::stop_token stop = {});
// The same, refused as "too large" past `cap` bytes before more is held (for what may be a pipe or
// a device the user named, whose end may never come).
std::string ReadAllBytes(const std::string& path, std::size_t cap, std::stop_token stop);

// A regular file, opened so that nothing at the path can make the open wait: a FIFO, a device or a
// socket is refused ("not a regular file") before anything is read from it, a folder with EISDIR.
// Move-only; the descriptor is closed with it. Throws FileError.
class RegularFile {
  public:
    enum class Access { Read, ReadWriteCreate };

    // Links are followed; a created file gets `mode`.
    RegularFile(const std::string& path, Access access, unsigned mode = 0644);

    // Everything from the current offset to the end, refused as "too large" past `cap` bytes
    // (memory stays bounded whatever the file claims or grows to). Throws FileError, ReadStopped.
    std::string ReadAll(std::size_t cap, std::stop_token stop = {});
    // The same, but none past `cap` bytes rather than a refusal.
    std::optional<std::string> ReadWithin(std::size_t cap, std::stop_token stop = {});
    // Up to `size` bytes from the current offset into `into`; 0 at the end of the file.
    std::size_t Read(char* into, std::size_t size);
    // Takes the exclusive lock (flock), trying again every kLockRetry until the deadline; false
    // when another holder kept it that long.
    bool Lock(std::chrono::steady_clock::time_point deadline);
    // Whether the path still names this file (a writer may have replaced it since it was opened).
    bool IsAtPath() const;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    Descriptor fd_;
};

// The whole of a regular file, at most `cap` bytes, as RegularFile reads it. Throws FileError.
std::string ReadRegularFile(const std::string& path, std::size_t cap, std::stop_token stop = {});
// The same when the file holds at most `cap` bytes; none when it holds more (no more than `cap` of
// them are ever held). Every other failure throws FileError.
std::optional<std::string> ReadRegularFileWithin(const std::string& path, std::size_t cap,
                                                 std::stop_token stop = {});
// Bytes that start with a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) are decoded from
// that encoding into UTF-8 and the mark dropped; anything else is returned as it is.
std::string DecodeText(std::string bytes);

// A file opened for reading and read in pieces (the whole of a large file need not be held).
// Move-only; the descriptor is closed with it. Throws FileError.
class InputFile {
public:
  explicit InputFile(const std::string& path);

  // Up to `size` bytes into `into`; 0 at the end of the file.
  std::size_t Read(char* into, std::size_t size);
  const std::string& Path() const { return path_; }

private:
    std::string path_;
    Descriptor fd_;
};

// Every file and folder directly in the folder, ordered by name in ordinal order. Only an entry
// that went while the folder was listed is left out; one that can't be looked at (a folder that may
// be listed but not searched, a path too long, a link whose chain can't be followed for any reason
// but a missing name or a loop) throws FileError naming the folder (permission) or the entry.
std::vector<DirectoryEntry> Entries(const std::string& directory);

// For a link: whether the end of its chain exists (a folder for a folder entry, else a file).
// True for anything that is not a link; false when the chain ends at a missing name or loops.
// Any other failure to follow it is no answer, so it gives true and the read names the failure.
bool LeadsSomewhere(const DirectoryEntry& entry);
bool LeadsSomewhere(const std::string& path);

// Whether a regular file is at the path, following links.
bool IsFile(const std::string& path);

// The link's target as stored, or none when the path is not a link or cannot be read.
std::optional<std::string> LinkTarget(const std::string& path);

// The path made absolute against `cwd`, with ".", ".." and every link on the way resolved, one hop
// at a time. None after more than 40 hops. When a link cannot be read the absolute path is returned.
std::optional<std::string> RealPath(std::string_view path, const std::string& cwd);

// "/" joins; an absolute second part wins.
std::string JoinPath(std::string_view base, std::string_view rest);
// The absolute path as seen from the absolute folder `base` ("." for the folder itself), by their
// names alone (case-sensitive, no link followed); none when it lies outside the folder or either
// path is relative.
std::optional<std::string> RelativeTo(std::string_view base, std::string_view path);
std::string CurrentDirectory();

// Writes the bytes to a temporary file beside the target, flushes it to the disk and renames it
// over the target, so a reader sees the old file or the new one, never half of one.
// - A path that is a symbolic link (a chain of up to 40) is written through: the file it leads to
//   is replaced, beside itself, and the link stays.
// - The temporary file is unnamed (O_TMPFILE) until it is complete, then linked under a fresh
//   "<name>.tmp-<12 hex digits>" and renamed over the target; where the file system has no unnamed
//   files, it is made under that name from the start. Either way it is owner-only from its
//   creation and locked (flock) while it lives, so a run killed part way leaves at most one named
//   copy, which the next write of the same file finds unlocked and removes
//   (RemoveStaleTemporaries). Nothing else in the folder is touched.
// - The new file gets `mode`; an existing target's tighter mode is kept, a wider one narrowed to
//   `mode` (0600 for files that hold keys).
// Throws FileError.
void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Removes from the folder the temporary files that writes of the named files left when they were
// killed part way (named as WriteFileAtomic names them, ours, and not locked by a write under
// way); nothing else.
void RemoveStaleTemporaries(const std::string& directory, std::span<const std::string_view> names);
// The same with the last step handed in, so a test can fail it as a crash would (::rename).
using RenameStep = int (*)(const char* from, const char* to);
void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode, RenameStep rename);
// The same, looking at `stop` once more just before the rename: a stop requested by then leaves the
// file as it was (WriteStopped).
void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode,
                     const std::stop_token& stop);
// Creates the folder and its parents with the given mode where missing. Throws FileError.
void CreateDirectories(const std::string& path, unsigned mode = 0700);

// Creates the folder and its missing parents with `mode` (an existing folder keeps its own), and
// adds each folder it made to `created`, outermost first, also when it fails part way, so that the
// caller can take them away again (RemoveCreatedDirectories). Throws FileError.
void CreateDirectories(const std::string& path, unsigned mode, std::vector<std::string>& created);
// Removes those folders, innermost first, each only while it is empty.
void RemoveCreatedDirectories(std::span<const std::string> created);

// One file of a set: a plain name inside the set's folder, and its whole bytes.
struct NamedBytes {
    std::string_view name;
    std::string_view bytes;
};

// What a write of a set of files has on disk so far under any name (temporaries and the names put
// in place), so that the set can be taken away whole: by the write on its failure, or after it by
// a caller that must not leave half of one (a run ended while the write stood still).
class FileSet {
  public:
    // Removes every file of the set that is on disk, and forgets them. From another thread only
    // while no write of the set is under way.
    void Remove() noexcept;
    bool Empty() const { return placed_.empty(); }

  private:
    friend void WriteFilesTogether(const std::string&, std::span<const NamedBytes>, unsigned, FileSet&,
                                   const std::function<bool()>&);
    struct Placed {
        std::string temporary;
        std::string target;
        bool renamed = false;
    };
    std::vector<Placed> placed_;
};

// Writes the files into the folder together: each first to an unnamed temporary file in the folder
// (where the file system has none, to "<name>.tmp-<12 hex digits>", created exclusively with the
// owner alone, never through a link), and only when every one is complete are they named and
// renamed over their names, one right after the other, so a link or file already at a name is
// replaced, never followed or written through, and a write cut before then leaves no copy of a
// file anywhere. `goOn` is asked before each file: false ends the write (WriteStopped) with nothing
// of the set left. On a failure every file of the set is removed before the FileError (naming the
// file) is thrown. `set` tells what is on disk, for taking it away later. Stale temporaries of
// these names that killed writes left are removed first. The names must be plain file names.
void WriteFilesTogether(const std::string& directory, std::span<const NamedBytes> files, unsigned mode,
                        FileSet& set, const std::function<bool()>& goOn = {});
void WriteFilesTogether(const std::string& directory, std::span<const NamedBytes> files,
                        unsigned mode = 0600);

}  // namespace duvran::files
