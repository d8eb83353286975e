/* pop3floor: the least a sequential POP3 client can do for one check, the floor a check has to
 * beat on loopback. Plain C and blocking sockets: USER, pass, stat, then "TOP i 300" for every
 * message, one at a time, each reply read up to its end and thrown away, then quit. The commands
 * are the ones Vantro sends, byte for byte.
 *
 * Usage: pop3floor --server HOST:PORT --user NAME --password-file FILE [--lines N]
 * Prints {"total": N, "top_ok": N, "bytes": B} like bench/poplib_check.py ("bytes": every TOP
 * reply as sent: status line, lines, terminating dot line) and exits 0 when every TOP was answered.
 */
#define _GNU_SOURCE /* memmem */

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { BufferSize = 256 * 1024 };

struct connection {
    int fd;
    char buffer[BufferSize];
    size_t start; /* unread bytes are buffer[start, end) */
    size_t end;
};

static void fail(const char *what)
{
    fprintf(stderr, "pop3floor: %s\n", what);
    exit(1);
}

static void fill(struct connection *c)
{
    if (c->start == c->end)
        c->start = c->end = 0;
    if (c->end == sizeof c->buffer) {
        memmove(c->buffer, c->buffer + c->start, c->end - c->start);
        c->end -= c->start;
        c->start = 0;
    }
    for (;;) {
        const ssize_t got = read(c->fd, c->buffer + c->end, sizeof c->buffer - c->end);
        if (got > 0) {
            c->end += (size_t)got;
            return;
        }
        if (got == 0)
            fail("the server closed the connection");
        if (errno != EINTR)
            fail(strerror(errno));
    }
}

static void send_line(struct connection *c, const char *line)
{
    char out[512];
    const int length = snprintf(out, sizeof out, "%s\r\n", line);
    if (length < 0 || (size_t)length >= sizeof out)
        fail("command too long");
    size_t sent = 0;
    while (sent < (size_t)length) {
        const ssize_t n = write(c->fd, out + sent, (size_t)length - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(strerror(errno));
        sent += (size_t)n;
    }
}

/* Reads one status line; returns 1 for "+OK", 0 otherwise, and its length with CR LF. */
static int status_line(struct connection *c, size_t *length, char *copy, size_t copy_size)
{
    for (;;) {
        const char *lf = memchr(c->buffer + c->start, '\n', c->end - c->start);
        if (lf) {
            const size_t n = (size_t)(lf - (c->buffer + c->start)) + 1;
            if (copy) {
                const size_t keep = n < copy_size ? n : copy_size - 1;
                memcpy(copy, c->buffer + c->start, keep);
                copy[keep] = '\0';
            }
            const int ok = n >= 3 && memcmp(c->buffer + c->start, "+OK", 3) == 0;
            c->start += n;
            *length = n;
            return ok;
        }
        if (c->end - c->start == sizeof c->buffer)
            fail("status line too long");
        fill(c);
    }
}

/* Skips a multi-line body up to and including its ".\r\n" line; returns the bytes skipped. */
static size_t skip_body(struct connection *c)
{
    /* An empty body: the status line's CR LF and ".\r\n" are the terminator (a line of one
     * "." inside a body is sent as ".."). */
    while (c->end - c->start < 3)
        fill(c);
    if (memcmp(c->buffer + c->start, ".\r\n", 3) == 0) {
        c->start += 3;
        return 3;
    }
    size_t skipped = 0;
    for (;;) {
        const char *hit = memmem(c->buffer + c->start, c->end - c->start, "\r\n.\r\n", 5);
        if (hit) {
            const size_t n = (size_t)(hit + 5 - (c->buffer + c->start));
            c->start += n;
            return skipped + n;
        }
        /* The terminator may straddle the next read: keep the last four bytes. */
        const size_t unread = c->end - c->start;
        if (unread > 4) {
            skipped += unread - 4;
            c->start = c->end - 4;
        }
        fill(c);
    }
}

static int connect_to(const char *server)
{
    char host[256];
    const char *colon = strrchr(server, ':');
    if (!colon || colon == server || (size_t)(colon - server) >= sizeof host)
        fail("--server needs HOST:PORT");
    memcpy(host, server, (size_t)(colon - server));
    host[colon - server] = '\0';
    struct addrinfo hints = { 0 }, *found = NULL;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, colon + 1, &hints, &found) != 0 || !found)
        fail("cannot resolve the server");
    const int fd = socket(found->ai_family, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, found->ai_addr, found->ai_addrlen) != 0)
        fail(strerror(errno));
    freeaddrinfo(found);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int main(int argc, char **argv)
{
    const char *server = NULL, *user = NULL, *password_file = NULL;
    long lines = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--server") == 0)
            server = argv[i + 1];
        else if (strcmp(argv[i], "--user") == 0)
            user = argv[i + 1];
        else if (strcmp(argv[i], "--password-file") == 0)
            password_file = argv[i + 1];
        else if (strcmp(argv[i], "--lines") == 0)
            lines = strtol(argv[i + 1], NULL, 10);
        else
            fail("usage: pop3floor --server HOST:PORT --user NAME --password-file FILE [--lines N]");
    }
    if (!server || !user || !password_file || argc % 2 == 0)
        fail("usage: pop3floor --server HOST:PORT --user NAME --password-file FILE [--lines N]");

    char password[256] = "";
    FILE *f = fopen(password_file, "r");
    if (!f || !fgets(password, sizeof password, f))
        fail("cannot read the password file");
    fclose(f);
    password[strcspn(password, "\r\n")] = '\0';

    static struct connection c;
    c.fd = connect_to(server);
    char line[512], reply[512];
    size_t length = 0;
    if (!status_line(&c, &length, NULL, 0))
        fail("the greeting was not +OK");
    snprintf(line, sizeof line, "USER %s", user);
    send_line(&c, line);
    if (!status_line(&c, &length, NULL, 0))
        fail("USER refused");
    snprintf(line, sizeof line, "pass %s", password);
    send_line(&c, line);
    if (!status_line(&c, &length, NULL, 0))
        fail("pass refused");
    send_line(&c, "stat ");
    if (!status_line(&c, &length, reply, sizeof reply))
        fail("stat refused");
    const long total = strtol(reply + 3, NULL, 10);

    long positive = 0;
    unsigned long long bytes = 0;
    for (long i = 1; i <= total; ++i) {
        snprintf(line, sizeof line, "TOP %ld %ld", i, lines);
        send_line(&c, line);
        if (status_line(&c, &length, NULL, 0)) {
            ++positive;
            bytes += length + skip_body(&c);
        }
    }
    send_line(&c, "quit");
    status_line(&c, &length, NULL, 0);
    close(c.fd);
    printf("{\"total\": %ld, \"top_ok\": %ld, \"bytes\": %llu}\n", total, positive, bytes);
    return positive == total ? 0 : 1;
}
