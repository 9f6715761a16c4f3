#include "app/KRVncLoopbackGuard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace kr {
namespace {

// The port in host byte order for IPv4 and IPv6, or -1 for any other family, which never matches a
// port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The descriptor of a listening TCP socket of this process on `port`, and its address family.
std::optional<std::pair<int, int>> findListeningSocket(int port) {
    std::error_code error;
    // Each entry names one open descriptor. Names that are not numbers are skipped by the catch.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
        int value = 0;
        socklen_t length = sizeof value;
        // SO_ACCEPTCONN is nonzero only after listen(), so connected sockets on the same port are
        // passed over.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) != 0 || value == 0) continue;
        length = sizeof value;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_STREAM) continue;
        sockaddr_storage address{};
        length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        if (portOf(address) == port) return std::pair{fd, static_cast<int>(address.ss_family)};
    }
    return std::nullopt;
}

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

} // namespace

bool KRVncLoopbackGuard::restrictToLoopback(int port, std::string* error) {
    errno = 0;
    const auto found = findListeningSocket(port);
    if (!found) return fail(error, "no listening socket on port " + std::to_string(port));
    const auto [fd, family] = *found;

    // Same family as the old socket, so the address built below fits it.
    const int fresh = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fresh < 0) {
        ::shutdown(fd, SHUT_RDWR);
        return fail(error, "cannot make a socket");
    }
    // The swap closes the socket that listens everywhere; from here the number holds the new one.
    if (::dup2(fresh, fd) < 0) {
        ::close(fresh);
        ::shutdown(fd, SHUT_RDWR);
        return fail(error, "cannot replace the listening socket");
    }
    ::close(fresh);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr);
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof v4;
    }
    // An unbound socket must never reach listen(): the system would bind it to every interface.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return fail(error, "cannot bind port " + std::to_string(port) + " on 127.0.0.1");
    if (::listen(fd, SOMAXCONN) != 0) return fail(error, "cannot listen on 127.0.0.1");
    return true;
}

} // namespace kr
