// The `zered` command. A launch while Zered runs only hands its request to the running one (a
// desktop shortcut bound to `zered --toggle` starts a process at every press): one socket round
// trip. So this program, which loads nothing but the C library, asks first, and starts the
// application (zered-app, beside it) only when nobody answers.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a launch asks of a running Zered when its arguments ask for nothing else: `zered` brings
// its windows forward, `zered --toggle` shows or hides its bar. Other arguments (--help, Qt's own
// options) are the application's to read.
const char* plainRequest(int argc, char** argv)
{
    if (argc == 1)
        return "reopen";
    if (argc == 2 && std::strcmp(argv[1], "--toggle") == 0)
        return "toggle";
    return nullptr;
}

// Where the running Zered listens when the session has a runtime folder (as the application's
// SingleInstance::defaultName() finds it). Without one, the application asks itself.
bool socketAddress(sockaddr_un& address)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    address.sun_family = AF_UNIX;
    const int length =
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/zered-instance", runtime);
    return length > 0 && size_t(length) < sizeof address.sun_path;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The same exchange as SingleInstance::listenOrSend(): the request as a line, then a wait of
// up to a second for the acknowledgement, so that the request is read before this process ends.
bool handOver(const char* request)
{
    sockaddr_un address{};
    if (!socketAddress(address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected < 0 && errno == EINTR);
    if (connected < 0) {
        ::close(fd);
        return false;
    }
    char line[16];
    const int length = std::snprintf(line, sizeof line, "%s\n", request);
    writeAll(fd, line, size_t(length));
    pollfd answer{fd, POLLIN, 0};
    while (::poll(&answer, 1, 1000) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* request = plainRequest(argc, argv); request && handOver(request))
        return 0;
    char app[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", app, sizeof app - 1);
    if (length <= 0) {
        std::fprintf(stderr, "zered: cannot find where it is installed: %s\n",
                     std::strerror(errno));
        return 127;
    }
    app[length] = '\0';
    char* slash = std::strrchr(app, '/');
    const char name[] = "zered-app";
    if (!slash || size_t(slash + 1 - app) + sizeof name > sizeof app) {
        std::fprintf(stderr, "zered: its path is too long\n");
        return 127;
    }
    std::memcpy(slash + 1, name, sizeof name);
    ::execv(app, argv);
    std::fprintf(stderr, "zered: cannot start %s: %s\n", app, std::strerror(errno));
    return 127;
}
