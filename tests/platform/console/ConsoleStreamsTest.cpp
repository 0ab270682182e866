#include "platform/console/ConsoleStreams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "support/PseudoTerminal.h"
#include "support/SystemWaits.h"

namespace duvran::console {
namespace {

// A temporary file holding the given bytes, open for reading from its start.
struct FileWith {
    explicit FileWith(std::string_view bytes) : file(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
        std::rewind(file);
    }
    ~FileWith() { std::fclose(file); }
    int Fd() const { return fileno(file); }
    std::FILE* file;
};

std::vector<std::string> AllLines(TextReader& reader) {
    std::vector<std::string> lines;
    while (auto line = reader.ReadLine()) lines.push_back(*line);
    return lines;
}

TEST(ConsoleStreams, ReaderEndsLinesAtLfCrLfAndLoneCr) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF and CR LF", "key\r\nnext\nlast", {"key", "next", "last"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"empty lines kept", "\n\nx\n", {"", "", "x"}},
        {"empty input", "", {}},
        {"UTF-8 mark skipped", "\xEF\xBB\xBFname\n", {"name"}},
        {"UTF-16 little-endian with its mark",
         std::string("\xFF\xFEk\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0", 14),
         {"k\xC3\xA9\xF0\x9F\x98\x80"}},
        {"UTF-16 big-endian with its mark", std::string("\xFE\xFF\0o\0k", 6), {"ok"}},
        {"invalid UTF-8 replaced",
         "a\xFF"
         "b\n",
         {"a\xEF\xBF\xBD"
          "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileWith file(c.input);
        StreamReader reader(file.Fd());
        EXPECT_EQ(AllLines(reader), c.lines);
    }
}

// A pipe whose writing end stays open, as a terminal's does while a person thinks: a read that waits
// for more than what was written never returns on its own.
struct OpenPipe {
    OpenPipe() {
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    }
    ~OpenPipe() {
        Close();
        ::close(ends[0]);
    }
    void Write(std::string_view bytes) const {
        ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Close() {
        if (ends[1] >= 0) ::close(ends[1]);
        ends[1] = -1;
    }
    // Once the reader has taken every byte written.
    bool Taken() const {
        return testing::Eventually([&] {
            int unread = 0;
            return ::ioctl(ends[0], FIONREAD, &unread) == 0 && unread == 0;
        });
    }
    int ends[2] = {-1, -1};
};

// Every line of the reader, read on a thread of its own as the lines come.
class LinesRead {
  public:
    explicit LinesRead(TextReader& reader)
        : thread_([this, &reader] {
              while (auto line = reader.ReadLine()) {
                  std::lock_guard hold(lock_);
                  lines_.push_back(*line);
                  changed_.notify_all();
              }
          }) {}
    ~LinesRead() { thread_.join(); }
    // The lines read so far once there are `count`, or after seconds of waiting for them.
    std::vector<std::string> Once(std::size_t count) {
        std::unique_lock hold(lock_);
        changed_.wait_for(hold, std::chrono::seconds(5), [&] { return lines_.size() >= count; });
        return lines_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

TEST(ConsoleStreams, ALineIsGivenAsSoonAsItsLineEndArrives) {
    // Each write is made while a read waits, and the lines it completes must come before the next
    // write; the input stays open until the end.
    struct Write {
        std::string bytes;
        std::vector<std::string> lines;  // every line read once it has come
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
    } cases[] = {
        {"a one-letter answer", {{"y\n", {"y"}}}},
        {"Enter alone", {{"\n", {""}}}},
        {"a line that ends with a lone CR", {{"n\r", {"n"}}}},
        {"the LF of a CR LF that comes later is dropped", {{"a\r", {"a"}}, {"\nb\n", {"a", "b"}}}},
        {"a UTF-8 mark, then a short line", {{"\xEF\xBB\xBFy\n", {"y"}}}},
        {"a UTF-8 mark cut by the writes", {{"\xEF", {}}, {"\xBB", {}}, {"\xBFname\n", {"name"}}}},
        {"a UTF-16 mark, then a short line", {{std::string("\xFF\xFEy\0\n\0", 6), {"y"}}}},
        {"a byte that begins no mark", {{"\xEFx\n", {"\xEF\xBF\xBDx"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPipe pipe;
        StreamReader reader(pipe.ends[0]);
        LinesRead read(reader);
        for (const Write& write : c.writes) {
            pipe.Write(write.bytes);
            ASSERT_TRUE(pipe.Taken());  // by the read alone, before the next write
            EXPECT_EQ(read.Once(write.lines.size()), write.lines);
        }
        pipe.Close();
    }
}

TEST(ConsoleStreams, TheStopEndsAReadThatWaits) {
    OpenPipe pipe;
    StreamReader reader(pipe.ends[0]);
    std::stop_source stop;
    std::atomic<pid_t> reading{0};
    auto line = std::async(std::launch::async, [&] {
        reading = testing::ThisThread();
        return reader.ReadLine(stop.get_token());
    });
    // Once the read waits for the line.
    EXPECT_TRUE(testing::Eventually([&] { return reading != 0 && !testing::PolledBy(::getpid(), reading).empty(); }));
    stop.request_stop();
    ASSERT_EQ(line.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_THROW(line.get(), ReadStopped);

    // A read to the end stops too, and so does one whose stop came before it.
    std::stop_source early;
    early.request_stop();
    pipe.Write("more\n");
    EXPECT_THROW(reader.ReadToEnd(100, early.get_token()), ReadStopped);
    FileWith file("whole\n");
    StreamReader redirected(file.Fd());
    EXPECT_THROW(redirected.ReadLine(early.get_token()), ReadStopped);
}

TEST(ConsoleStreams, ReaderJoinsWhatA4096ByteReadCutsApart) {
    // A CR LF pair and a two-byte character, each cut by the reader's 4096-byte reads.
    std::string input(4095, 'a');
    input += "\r\n";
    input += std::string(4095, 'b') + "\xC3\xA9\n";
    FileWith file(input);
    StreamReader reader(file.Fd());
    EXPECT_EQ(AllLines(reader),
              (std::vector<std::string>{std::string(4095, 'a'), std::string(4095, 'b') + "\xC3\xA9"}));
}

TEST(ConsoleStreams, ReadToEndTakesTheRest) {
    StringReader reader("first\nsecond\r\nthird");
    EXPECT_EQ(reader.ReadLine(), "first");
    EXPECT_EQ(reader.ReadToEnd(), "second\r\nthird");
    EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

TEST(ConsoleStreams, ReadToEndRefusesMoreThanItsCap) {
    // Across several 4096-byte reads, and held to the rest after a line already read.
    const std::string input = "head\n" + std::string(10000, 'x');
    {
        FileWith file(input);
        StreamReader reader(file.Fd());
        EXPECT_THROW(reader.ReadToEnd(9999), InputTooLarge);
    }
    FileWith file(input);
    StreamReader reader(file.Fd());
    EXPECT_EQ(reader.ReadLine(), "head");
    EXPECT_EQ(reader.ReadToEnd(10000), std::string(10000, 'x'));
    StringReader held("abc");
    EXPECT_THROW(held.ReadToEnd(2), InputTooLarge);
}

TEST(ConsoleStreams, WriteToAClosedPipeIsABrokenPipe) {
    StandardStreams::IgnoreBrokenPipeSignal();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    StreamWriter writer(ends[1]);
    try {
        writer.WriteLine("orders");
        FAIL() << "the write succeeded";
    } catch (const std::exception& failure) {
        EXPECT_TRUE(StandardStreams::IsBrokenPipe(failure));
        EXPECT_NE(dynamic_cast<const BrokenPipeError*>(&failure), nullptr);
    }
    ::close(ends[1]);
    EXPECT_FALSE(StandardStreams::IsBrokenPipe(std::system_error(ENOSPC, std::generic_category())));
    EXPECT_FALSE(StandardStreams::IsBrokenPipe(std::runtime_error("other")));
}

TEST(ConsoleStreams, WriterReplacesInvalidUtf8) {
    std::FILE* file = std::tmpfile();
    StreamWriter writer(fileno(file));
    writer.Write(
        "a\xC0"
        "b\xC3\xA9\n");
    std::rewind(file);
    char buffer[32] = {};
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, got),
              "a\xEF\xBF\xBD"
              "b\xC3\xA9\n");
}

// A pipe whose reader takes everything as it comes, until the write end is closed.
class ReadPipe {
  public:
    ReadPipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t got;
            while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<std::size_t>(got));
        });
    }
    ~ReadPipe() { Received(); }
    int Writer() const { return ends_[1]; }
    // Closes the write end and gives all that was read.
    const std::string& Received() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
        if (reader_.joinable()) reader_.join();
        if (ends_[0] >= 0) ::close(ends_[0]);
        ends_[0] = -1;
        return received_;
    }

  private:
    int ends_[2] = {-1, -1};
    std::string received_;
    std::thread reader_;
};

TEST(ConsoleStreams, LinesFromTwoThreadsNeverInterleave) {
    // Lines far longer than a pipe takes in one write, so an unsynchronized writer would split them.
    ReadPipe pipe;
    {
        StreamWriter writer(pipe.Writer());
        auto writeLines = [&](char letter) {
            for (int i = 0; i < 20; ++i) writer.WriteLine(std::string(200000, letter));
        };
        std::thread a(writeLines, 'a');
        std::thread b(writeLines, 'b');
        a.join();
        b.join();
    }

    StringReader lines(pipe.Received());
    int count = 0;
    while (auto line = lines.ReadLine()) {
        ++count;
        ASSERT_EQ(line->size(), 200000u);
        ASSERT_EQ(line->find_first_not_of(line->front()), std::string::npos)
            << "line " << count << " is mixed";
    }
    EXPECT_EQ(count, 40);
}

}  // namespace
}  // namespace duvran::console

namespace duvran::console {
namespace {

// An output that takes nothing more (a terminal nobody reads, a pipe whose reader stands still)
// holds a write only until the stop: the wait is in poll, not in the system.
TEST(StreamWriter, AWaitForTheOutputEndsOnTheStop) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "a terminal" : "a pipe");
        testing::PseudoTerminal screen;
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        {
            StreamWriter writer(terminal ? screen.Terminal() : ends[1]);
            std::stop_source stop;
            writer.StopWith(stop.get_token());
            std::jthread interrupt = testing::OnceItPolls([&] { stop.request_stop(); });
            EXPECT_THROW(writer.Write(std::string(4 << 20, 'x')), WriteStopped);
            interrupt.join();
        }
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

// Once the stop is requested, what the output takes at once still goes, up to the last words.
TEST(StreamWriter, OnceStoppedOnlyTheLastWordsGo) {
    ReadPipe pipe;
    {
        StreamWriter writer(pipe.Writer());
        std::stop_source stop;
        writer.StopWith(stop.get_token());
        stop.request_stop();
        writer.WriteLine("line end");
        EXPECT_THROW(writer.Write(std::string(StreamWriter::kLastWords, 'x')), WriteStopped);
        EXPECT_THROW(writer.WriteLine("more"), WriteStopped);
    }
    const std::string& received = pipe.Received();
    EXPECT_EQ(received.size(), StreamWriter::kLastWords);
    EXPECT_TRUE(received.starts_with("line end\nxxx"));
}

// Output that the stop cut short in the middle of a line has that line ended once, before what
// comes next, so that the next words (or the shell's prompt) start on a line of their own.
TEST(StreamWriter, OutputCutShortHasItsLastLineEnded) {
    struct Case {
        const char* name;
        std::string last;  // what the stop cuts: 9 bytes of the last words are left for it
        std::string ends;  // what the output ends with
    } cases[] = {
        {"cut in the middle of a line", "abcdefghijklmnop", "xx\nabcdefghi\n"},
        {"cut right after a line end", "abcdefgh\nijklmnop", "xx\nabcdefgh\n"},
        {"not cut", "abc\n", "xx\nabc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadPipe pipe;
        {
            StreamWriter writer(pipe.Writer());
            std::stop_source stop;
            writer.StopWith(stop.get_token());
            stop.request_stop();
            writer.WriteLine(std::string(StreamWriter::kLastWords - 10, 'x'));
            try {
                writer.Write(c.last);
            } catch (const WriteStopped&) {
            }
            writer.EndCutLine();
            writer.EndCutLine();
        }
        const std::string& received = pipe.Received();
        EXPECT_TRUE(received.ends_with(c.ends)) << received.substr(received.size() - 20);
        EXPECT_EQ(received.size(), StreamWriter::kLastWords - 9 + c.ends.size() - 3);
    }
}

TEST(StreamWriter, AFailedWriteNamesItsDescriptorAndIsNoBrokenPipe) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    StreamWriter writer(full);
    try {
        writer.Write("x");
        ADD_FAILURE() << "the write to /dev/full succeeded";
    } catch (const StreamWriteError& failure) {
        EXPECT_EQ(failure.Descriptor(), full);
        EXPECT_EQ(failure.code(), std::errc::no_space_on_device);
        EXPECT_FALSE(StandardStreams::IsBrokenPipe(failure));
    }
    ::close(full);
}

}  // namespace
}  // namespace duvran::console
