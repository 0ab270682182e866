// A TCP socket listening on 127.0.0.1 at a port the system picks, for the test servers.
#pragma once

namespace duvran::testing {

// The listening socket (close-on-exec); `port` receives its port. Throws when it can't listen.
int ListenOnLoopback(int backlog, int& port);

}  // namespace duvran::testing
