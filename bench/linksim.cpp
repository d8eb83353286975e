// linksim: a TCP proxy on loopback that behaves like a long, narrow link, so benchmarks can show
// what round trips and bandwidth cost a client. Each direction is a link of its own: bytes are
// sent onto it at the set rate (one after the other, as a bottleneck does), and each piece
// arrives the set delay after it was sent, whatever is still on the way behind or ahead of it.
// So a piece read at time a is delivered at max(a, when the link is free) + size/rate + delay:
// pipelined pieces are never held back by the delay of earlier ones.
//
// The connection to the target is made one delay after the client connected, as the server of a
// real link would only see the handshake then; the server's greeting thus reaches the client one
// round trip after its connect. End of stream (FIN) travels like data, in order; a reset or an
// error on either side resets both.
//
// Usage: linksim --listen PORT --target HOST:PORT --delay-ms D --rate-mbit R [--stats FILE]
//   PORT 0 picks a free port. The port listened on (127.0.0.1) is printed on standard output as
//   soon as it listens. R 0 means no rate limit. Each finished connection appends one JSON line
//   (bytes each way, seconds) to FILE, or to standard error without --stats.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Duration = std::chrono::nanoseconds;

constexpr size_t ReadSize = 128 * 1024;
// Reads from one socket per wake-up: a fast sender must not keep us from writing what is due.
constexpr int ReadsPerWake = 4;
// A read is cut into pieces of at most this much, so a large read leaves the link piece by
// piece and its start is delivered before its end has been sent.
constexpr size_t PieceSize = 16 * 1024;
// Bytes a direction may hold beyond what is on the way at full rate: a sender faster than the link
// is then held back by TCP flow control, as at a real bottleneck, instead of filling our memory.
constexpr size_t BacklogBytes = 256 * 1024;
constexpr size_t UnlimitedHoldBytes = 16 * 1024 * 1024;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

struct Options {
    int listenPort = -1;
    std::string targetHost;
    std::string targetPort;
    Duration delay { 0 };
    double bitsPerSecond = 0; // 0: unlimited
    std::string statsFile;
};

struct Piece {
    Clock::time_point due;
    std::vector<char> bytes; // empty: the end of the stream
};

// One way of one connection: what was read from one socket and waits to be written to the other.
struct Direction {
    std::deque<Piece> pieces;
    size_t written = 0; // of the front piece
    size_t held = 0; // bytes in pieces
    Clock::time_point linkFree {};
    bool readEnded = false; // end of stream read and queued
    bool writeEnded = false; // end of stream passed on
    unsigned long long bytes = 0;
    // How late pieces left compared with when they were due: a busy machine wakes us late.
    // Pieces queued behind a write the receiver was not ready for are not counted: that wait
    // is the receiver's flow control, as on a real link.
    bool blocked = false;
    Duration lateSum { 0 };
    Duration lateMax { 0 };
    unsigned long long timed = 0; // pieces whose lateness was counted
    unsigned long long delivered = 0;
};

struct Connection {
    unsigned long id = 0;
    int client = -1;
    int server = -1;
    bool serverConnected = false;
    Clock::time_point connectAt;
    Clock::time_point started;
    Direction up; // client to server
    Direction down; // server to client
    bool failed = false;
    std::string failure; // what went wrong, for the statistics line
};

void fail(Connection &c, const std::string &what, int error)
{
    if (!c.failed)
        c.failure = what + ": " + std::strerror(error);
    c.failed = true;
}

[[noreturn]] void usage(const char *message)
{
    if (message)
        std::fprintf(stderr, "linksim: %s\n", message);
    std::fprintf(stderr,
        "Usage: linksim --listen PORT --target HOST:PORT --delay-ms D --rate-mbit R [--stats FILE]\n"
        "  PORT 0 picks a free port (printed on standard output); R 0 means no rate limit.\n");
    std::exit(2);
}

double number(const char *text, const char *what)
{
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= 0))
        usage((std::string("not a number of ") + what + ": " + text).c_str());
    return value;
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    bool haveDelay = false;
    bool haveRate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help")
            usage(nullptr);
        if (i + 1 >= argc)
            usage(("missing value for " + name).c_str());
        const char *value = argv[++i];
        if (name == "--listen") {
            const double port = number(value, "port");
            if (port > 65535 || port != double(int(port)))
                usage("--listen needs a port");
            options.listenPort = int(port);
        } else if (name == "--target") {
            const std::string target = value;
            const auto colon = target.rfind(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == target.size())
                usage("--target needs HOST:PORT");
            options.targetHost = target.substr(0, colon);
            options.targetPort = target.substr(colon + 1);
            if (options.targetHost.size() > 2 && options.targetHost.front() == '['
                && options.targetHost.back() == ']')
                options.targetHost = options.targetHost.substr(1, options.targetHost.size() - 2);
        } else if (name == "--delay-ms") {
            options.delay = std::chrono::duration_cast<Duration>(
                std::chrono::duration<double, std::milli>(number(value, "milliseconds")));
            haveDelay = true;
        } else if (name == "--rate-mbit") {
            options.bitsPerSecond = number(value, "Mbit/s") * 1e6;
            haveRate = true;
        } else if (name == "--stats") {
            options.statsFile = value;
        } else {
            usage(("unknown option " + name).c_str());
        }
    }
    if (options.listenPort < 0 || options.targetHost.empty() || !haveDelay || !haveRate)
        usage("--listen, --target, --delay-ms and --rate-mbit are all needed");
    return options;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Pieces must leave when they are due, not when Nagle's algorithm lets them.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Closes with a reset, so the peer learns of a failure rather than of a clean end.
void closeAbortive(int fd)
{
    if (fd < 0)
        return;
    const linger reset { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

class LinkSimulator {
public:
    explicit LinkSimulator(Options options)
        : m_options(std::move(options))
    {
        const size_t inFlight = m_options.bitsPerSecond > 0
            ? size_t(m_options.bitsPerSecond / 8 * std::chrono::duration<double>(m_options.delay).count())
            : UnlimitedHoldBytes;
        m_holdLimit = inFlight + BacklogBytes;
    }

    int run();

private:
    bool listen();
    bool resolveTarget();
    void accept(Clock::time_point now);
    void connectServer(Connection &c);
    void readInto(Connection &c, int from, Direction &d, Clock::time_point now);
    void writeFrom(Connection &c, int to, Direction &d, Clock::time_point now);
    void queue(Direction &d, const char *data, size_t size, Clock::time_point now);
    bool finished(const Connection &c) const;
    void report(const Connection &c, Clock::time_point now);

    Options m_options;
    size_t m_holdLimit = 0;
    int m_listener = -1;
    sockaddr_storage m_target {};
    socklen_t m_targetLength = 0;
    std::list<Connection> m_connections;
    unsigned long m_nextId = 1;
    FILE *m_stats = stderr;
};

bool LinkSimulator::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(m_options.listenPort));
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0)
        return false;
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    setNonBlocking(m_listener);
    return true;
}

// Once, before the first client: a name look-up per connection would add its time to the link's.
bool LinkSimulator::resolveTarget()
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(m_options.targetHost.c_str(), m_options.targetPort.c_str(), &hints, &found) != 0
        || !found)
        return false;
    std::memcpy(&m_target, found->ai_addr, found->ai_addrlen);
    m_targetLength = found->ai_addrlen;
    ::freeaddrinfo(found);
    return true;
}

void LinkSimulator::accept(Clock::time_point now)
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        setNonBlocking(fd);
        Connection &c = m_connections.emplace_back();
        c.id = m_nextId++;
        c.client = fd;
        c.started = now;
        c.connectAt = now + m_options.delay;
    }
}

void LinkSimulator::connectServer(Connection &c)
{
    c.server = ::socket(m_target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.server < 0) {
        fail(c, "socket", errno);
        return;
    }
    setNonBlocking(c.server);
    if (::connect(c.server, reinterpret_cast<const sockaddr *>(&m_target), m_targetLength) != 0
        && errno != EINPROGRESS) {
        fail(c, "connecting to the target", errno);
    }
}

void LinkSimulator::queue(Direction &d, const char *data, size_t size, Clock::time_point now)
{
    size_t offset = 0;
    do {
        // Without a rate there is nothing to pace: a read stays one piece.
        const size_t length
            = m_options.bitsPerSecond > 0 ? std::min(PieceSize, size - offset) : size - offset;
        Clock::time_point sent = std::max(now, d.linkFree);
        if (m_options.bitsPerSecond > 0)
            sent += std::chrono::duration_cast<Duration>(
                std::chrono::duration<double>(double(length) * 8 / m_options.bitsPerSecond));
        d.linkFree = sent;
        d.pieces.push_back(
            { sent + m_options.delay, std::vector<char>(data + offset, data + offset + length) });
        d.held += length;
        offset += length;
    } while (offset < size);
}

void LinkSimulator::readInto(Connection &c, int from, Direction &d, Clock::time_point now)
{
    static char buffer[ReadSize];
    for (int reads = 0; reads < ReadsPerWake && !d.readEnded && d.held < m_holdLimit; ++reads) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got > 0) {
            d.bytes += size_t(got);
            queue(d, buffer, size_t(got), now);
            continue;
        }
        if (got == 0) {
            // The end of the stream goes down the link behind the data.
            d.pieces.push_back({ std::max(now, d.linkFree) + m_options.delay, {} });
            d.readEnded = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(c, from == c.client ? "reading from the client" : "reading from the server", errno);
        }
        return;
    }
}

void LinkSimulator::writeFrom(Connection &c, int to, Direction &d, Clock::time_point now)
{
    while (!d.pieces.empty() && d.pieces.front().due <= now) {
        Piece &piece = d.pieces.front();
        if (d.written == 0 && !d.blocked) {
            const Duration late = now - piece.due;
            d.lateSum += late;
            d.lateMax = std::max(d.lateMax, late);
            ++d.timed;
        }
        if (piece.bytes.empty()) {
            ::shutdown(to, SHUT_WR);
            d.writeEnded = true;
            d.pieces.pop_front();
            ++d.delivered;
            continue;
        }
        const ssize_t sent
            = ::send(to, piece.bytes.data() + d.written, piece.bytes.size() - d.written, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                fail(c, to == c.client ? "writing to the client" : "writing to the server", errno);
            d.blocked = true;
            return;
        }
        d.written += size_t(sent);
        if (d.written < piece.bytes.size()) {
            d.blocked = true;
            return;
        }
        d.held -= piece.bytes.size();
        d.written = 0;
        d.pieces.pop_front();
        ++d.delivered;
    }
    // Everything due has left: the next piece is on time again unless we wake late.
    d.blocked = false;
}

bool LinkSimulator::finished(const Connection &c) const
{
    return c.failed || (c.up.writeEnded && c.down.writeEnded);
}

void LinkSimulator::report(const Connection &c, Clock::time_point now)
{
    const auto ms = [](Duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const unsigned long long pieces = c.up.delivered + c.down.delivered;
    const unsigned long long timed = c.up.timed + c.down.timed;
    const double lateMean = timed ? ms(c.up.lateSum + c.down.lateSum) / double(timed) : 0;
    std::fprintf(m_stats,
        "{\"connection\": %lu, \"client_to_server\": %llu, \"server_to_client\": %llu, \"seconds\": %.6f, "
        "\"pieces\": %llu, \"late_ms_mean\": %.3f, \"late_ms_max\": %.3f, \"reset\": %s, \"why\": \"%s\"}\n",
        c.id, c.up.bytes, c.down.bytes, std::chrono::duration<double>(now - c.started).count(), pieces,
        lateMean, ms(std::max(c.up.lateMax, c.down.lateMax)), c.failed ? "true" : "false", c.failure.c_str());
    std::fflush(m_stats);
}

int LinkSimulator::run()
{
    if (!m_options.statsFile.empty()) {
        m_stats = std::fopen(m_options.statsFile.c_str(), "a");
        if (!m_stats) {
            std::fprintf(
                stderr, "linksim: cannot open %s: %s\n", m_options.statsFile.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (!resolveTarget()) {
        std::fprintf(stderr, "linksim: cannot resolve %s:%s\n", m_options.targetHost.c_str(),
            m_options.targetPort.c_str());
        return 1;
    }
    if (!listen()) {
        std::fprintf(stderr, "linksim: cannot listen on 127.0.0.1:%d: %s\n", m_options.listenPort,
            std::strerror(errno));
        return 1;
    }

    std::vector<pollfd> fds;
    std::vector<Connection *> owners; // the connection of each entry of fds after the first
    while (!stopRequested) {
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> wake;
        const auto wakeAt = [&](Clock::time_point t) { wake = wake ? std::min(*wake, t) : t; };

        fds.assign(1, pollfd { m_listener, POLLIN, 0 });
        owners.clear();
        for (Connection &c : m_connections) {
            if (!c.serverConnected && c.server < 0) {
                wakeAt(c.connectAt);
                continue;
            }
            // A socket with nothing wanted is left out (fd -1): a hung-up one would wake us
            // at once, over and over, while the last pieces wait for their time.
            const auto watch = [&](int fd, const Direction &reading, const Direction &writing) {
                short wanted = 0;
                if (!reading.readEnded && reading.held < m_holdLimit)
                    wanted |= POLLIN;
                if (!writing.pieces.empty()) {
                    if (writing.pieces.front().due <= now)
                        wanted |= POLLOUT;
                    else
                        wakeAt(writing.pieces.front().due);
                }
                fds.push_back({ wanted ? fd : -1, wanted, 0 });
                owners.push_back(&c);
            };
            watch(c.client, c.up, c.down);
            if (c.serverConnected) {
                watch(c.server, c.down, c.up);
            } else {
                // Until the target has accepted, the server socket is only watched for that.
                fds.push_back({ c.server, POLLOUT, 0 });
                owners.push_back(&c);
            }
        }

        timespec timeout {};
        timespec *timeoutArgument = nullptr;
        if (wake) {
            const auto left = std::max(Duration::zero(), std::chrono::duration_cast<Duration>(*wake - now));
            timeout.tv_sec = time_t(left.count() / 1000000000);
            timeout.tv_nsec = long(left.count() % 1000000000);
            timeoutArgument = &timeout;
        }
        if (::ppoll(fds.data(), fds.size(), timeoutArgument, nullptr) < 0 && errno != EINTR) {
            std::perror("linksim: ppoll");
            return 1;
        }
        now = Clock::now();

        if (fds[0].revents & POLLIN)
            accept(now);
        for (Connection &c : m_connections) {
            if (!c.serverConnected && c.server < 0 && c.connectAt <= now)
                connectServer(c);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            Connection &c = *owners[i - 1];
            if (c.failed || fds[i].revents == 0)
                continue;
            if (fds[i].fd == c.server && !c.serverConnected) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(c.server, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0)
                    fail(c, "connecting to the target", error);
                else
                    c.serverConnected = true;
                continue;
            }
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                // A read tells an end (0) or a reset (error) apart.
                if (fds[i].fd == c.client)
                    readInto(c, c.client, c.up, now);
                else
                    readInto(c, c.server, c.down, now);
            }
        }
        // Every due piece leaves now, whether or not its socket was polled for writing.
        for (Connection &c : m_connections) {
            if (c.failed)
                continue;
            writeFrom(c, c.client, c.down, now);
            if (c.serverConnected)
                writeFrom(c, c.server, c.up, now);
        }
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (!finished(*it)) {
                ++it;
                continue;
            }
            report(*it, now);
            if (it->failed) {
                closeAbortive(it->client);
                closeAbortive(it->server);
            } else {
                ::close(it->client);
                ::close(it->server);
            }
            it = m_connections.erase(it);
        }
    }
    const auto now = Clock::now();
    for (Connection &c : m_connections) {
        if (!c.failed)
            c.failure = "linksim stopped";
        c.failed = true;
        report(c, now);
        closeAbortive(c.client);
        closeAbortive(c.server);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options = parseOptions(argc, argv);
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return LinkSimulator(std::move(options)).run();
}
