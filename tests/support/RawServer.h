// A loopback server that answers every request with bytes written by hand, for replies the test hub
// cannot make: bytes that are no HTTP, a status line that does not read, a reset. It reads each
// request whole (its head, then a body of the length its Content-Length states) before it answers,
// so a test knows the request went out; then it closes the connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace duvran::testing {

class RawServer {
  public:
    // With `reset`, the connection ends with a reset after the bytes instead of a close.
    explicit RawServer(std::string reply, bool reset = false);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>/".
    std::string Url() const;
    // Every request read so far, head and body, as the bytes that arrived.
    std::vector<std::string> Requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace duvran::testing
