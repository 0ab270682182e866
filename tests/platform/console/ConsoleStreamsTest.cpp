#include "platform/console/ConsoleStreams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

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

TEST(ConsoleStreams, LinesFromTwoThreadsNeverInterleave) {
    // Lines far longer than a pipe takes in one write, so an unsynchronized writer would split them.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(got));
    });
    {
        StreamWriter writer(ends[1]);
        auto writeLines = [&](char letter) {
            for (int i = 0; i < 20; ++i) writer.WriteLine(std::string(200000, letter));
        };
        std::thread a(writeLines, 'a');
        std::thread b(writeLines, 'b');
        a.join();
        b.join();
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);

    StringReader lines(received);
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
