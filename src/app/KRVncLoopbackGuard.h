#pragma once

#include <string>

namespace kr {

// Qt's VNC platform listens on every interface and asks no password, so anyone on the network could
// watch and type into the editor. Without a display the program serves it to this machine only (an SSH
// tunnel reaches it): the guard swaps the listening socket on the VNC port for one bound to loopback,
// keeping the descriptor number that Qt's socket notifier watches.
class KRVncLoopbackGuard {
public:
    // Replaces this process's listening TCP socket on `port` by one on 127.0.0.1 (IPv4-mapped on an
    // IPv6 socket). On failure the old socket is closed all the same and `error` says why.
    static bool restrictToLoopback(int port, std::string* error);
};

} // namespace kr
