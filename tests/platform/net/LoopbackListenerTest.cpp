/*
 * Runs a real listener on the loopback address against a plain blocking socket client in the same
 * process. Each test opens a listener, connects a Client, accepts the connection and then reads a
 * request head or writes a reply. Waits take a deadline and a stop token, and report which of them
 * ended the wait. Where timing matters, a helper thread acts only once the code under test is
 * polling, so the tests don't rely on sleeps.
 */
#include "platform/net/LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "support/SystemWaits.h"

namespace duvran::net {
namespace {

using namespace std::chrono_literals;

// A point in time, not a duration, so a call that waits several times still ends at the same
// moment. The steady clock isn't moved by changes to the system time.
Deadline In(std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() + ms; }

// A plain blocking client, as a browser would connect.
class Client {
public:
    explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the connection into the listener's queue, so this returns before
        // Accept is called and one thread can play both sides.
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Client() { Close(); }
    void Send(std::string_view bytes) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until the other side closes or an error comes. Called while the connection is still
    // open at the far end, it would block.
    std::string ReceiveAll() {
        std::string all;
        char chunk[1024];
        for (ssize_t n; (n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
        return all;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        // Lets the destructor follow an explicit Close without closing the number again, which
        // might belong to another descriptor by then.
        fd_ = -1;
    }

private:
    int fd_;
};

// Whether the descriptors a poll waits on hold nothing that was sent and not yet read.
bool NothingUnread(const std::vector<int>& polled) {
    for (int fd : polled) {
        int unread = 0;
        // A descriptor for which the ioctl fails counts as having nothing unread.
        if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) return false;
    }
    return true;
}

LoopbackConnection AcceptOk(LoopbackListener& listener) {
    WaitEnd end{};
    auto connection = listener.Accept(In(10s), {}, end);
    EXPECT_EQ(end, WaitEnd::Ready);
    // The expectation above only records a failure; going on would dereference an empty optional.
    if (!connection) std::abort();
    return std::move(*connection);
}

TEST(LoopbackListenerTest, ReadsTheWholeHeadAndAnswers) {
    LoopbackListener listener = LoopbackListener::Open();
    ASSERT_NE(listener.Port(), 0);
    Client client(listener.Port());
    LoopbackConnection connection = AcceptOk(listener);

    // "é" split between two sends stays one character once the head is whole.
    std::string request = "GET /?code=k%C3%A9y&state=\xC3\xA9t\xC3\xA9 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // find gives the place of \xC3, and one more cuts between it and \xA9. The first part then
    // ends in half a character, which would turn into a replacement character if each read were
    // decoded by itself.
    std::size_t split = request.find("\xC3\xA9") + 1;
    client.Send(request.substr(0, split));
    // The rest once the first part is read and the head waits for more.
    std::jthread sender = testing::OnceItPolls([&] { client.Send(request.substr(split)); }, NothingUnread);
    std::string head;
    ASSERT_EQ(connection.ReadHead(head, In(10s), {}), LoopbackConnection::ReadEnd::Head);
    EXPECT_EQ(head, request);
    // The sender uses client and request by reference, so it has to be done before this thread
    // goes on with the client.
    sender.join();

    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
    EXPECT_TRUE(connection.WriteAll(reply, In(10s), {}));
    // Without this close ReceiveAll below would never see the end of the reply.
    connection.Close();
    EXPECT_EQ(client.ReceiveAll(), reply);
}

TEST(LoopbackListenerTest, MalformedBytesBecomeReplacementCharacters) {
    LoopbackListener listener = LoopbackListener::Open();
    Client client(listener.Port());
    LoopbackConnection connection = AcceptOk(listener);
    client.Send("GET /?state=\xFF HTTP/1.1\r\n\r\n");
    std::string head;
    ASSERT_EQ(connection.ReadHead(head, In(10s), {}), LoopbackConnection::ReadEnd::Head);
    // The one invalid byte becomes the three bytes of U+FFFD, and the text around it is untouched.
    EXPECT_EQ(head, "GET /?state=\xEF\xBF\xBD HTTP/1.1\r\n\r\n");
}

TEST(LoopbackListenerTest, HeadsThatNeverEnd) {
    struct Case {
        const char* name;
        std::string sent;
        bool close;
        LoopbackConnection::ReadEnd end;
    } cases[] = {
        {"closed before the blank line", "GET / HTTP/1.1\r\n", true, LoopbackConnection::ReadEnd::Closed},
        {"closed at once", "", true, LoopbackConnection::ReadEnd::Closed},
        {"silent", "", false, LoopbackConnection::ReadEnd::TimedOut},
        {"too long", std::string(9000, 'a'), false, LoopbackConnection::ReadEnd::TooLong},
        // 10000 bytes, but 5000 characters: the limit counts characters.
        {"long in bytes only", "GET /" + [] {
             // With 5 characters before these and 4 after, the head has 5009 characters in 10009
             // bytes. It is accepted although the 9000 characters of the case above are too many.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "\xC3\xA9";
             return s;
         }() + "\r\n\r\n", false, LoopbackConnection::ReadEnd::Head},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener listener = LoopbackListener::Open();
        Client client(listener.Port());
        LoopbackConnection connection = AcceptOk(listener);
        if (!c.sent.empty()) client.Send(c.sent);
        // Bytes sent before the close are still delivered, so the reader gets the partial head
        // first and then the end.
        if (c.close) client.Close();
        // Filled beforehand so that the check below shows ReadHead clearing it when no head
        // arrives.
        std::string head = "left over";
        // The silent case waits out the whole 200 ms; the others end as soon as their outcome is
        // known.
        EXPECT_EQ(connection.ReadHead(head, In(200ms), {}), c.end);
        if (c.end != LoopbackConnection::ReadEnd::Head) {
            EXPECT_EQ(head, "");
        }
    }
}

TEST(LoopbackListenerTest, WaitsEndOnTheDeadlineOrTheStop) {
    LoopbackListener listener = LoopbackListener::Open();
    WaitEnd end{};
    EXPECT_FALSE(listener.Accept(In(50ms), {}, end));
    EXPECT_EQ(end, WaitEnd::TimedOut);

    std::stop_source stop;
    // Stops only once Accept is polling, so this covers waking a wait. With no deadline given, a
    // stop that went unnoticed would hang the test.
    std::jthread stopper = testing::OnceItPolls([&] { stop.request_stop(); });
    EXPECT_FALSE(listener.Accept(std::nullopt, stop.get_token(), end));
    EXPECT_EQ(end, WaitEnd::Stopped);

    Client client(listener.Port());
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(listener.Accept(std::nullopt, stopped.get_token(), end)) << "a stop wins over a waiting connection";
    // The same connection is still in the queue: the stopped Accept didn't take it.
    LoopbackConnection connection = AcceptOk(listener);
    std::string head;
    EXPECT_EQ(connection.ReadHead(head, In(10s), stopped.get_token()), LoopbackConnection::ReadEnd::Stopped);
}

TEST(LoopbackListenerTest, WritingToAGoneBrowserFailsQuietly) {
    LoopbackListener listener = LoopbackListener::Open();
    // Held by pointer so that the client can be destroyed, and its socket closed, before the
    // write.
    auto client = std::make_unique<Client>(listener.Port());
    LoopbackConnection connection = AcceptOk(listener);
    client.reset();
    // A mebibyte, since the kernel may take a short send in full before the closed peer's reset
    // comes back, and the write would then seem to succeed.
    std::string big(1 << 20, 'x');
    EXPECT_FALSE(connection.WriteAll(big, In(10s), {}));
}

}  // namespace
}  // namespace duvran::net
