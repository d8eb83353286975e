// Where the check connects and how: the server text as the user typed it, read as plain POP3
// ("host", "host:port"), POP3 over TLS ("pop3s://host[:port]") or POP3 upgraded with STLS
// ("pop3://host[:port]").
#pragma once

#include <QString>

struct ServerAddress {
    enum class Security {
        Plain, // POP3 in the clear, as always
        ImplicitTls, // TLS from the first byte (pop3s, port 995)
        StartTls, // a plain connection that the dialogue upgrades with STLS before it logs in
    };

    static constexpr quint16 PlainPort = 110;
    static constexpr quint16 ImplicitTlsPort = 995;

    Security security = Security::Plain;
    QString host;
    quint16 port = PlainPort;

    // Never fails: a text it cannot split is taken whole as the host name, so the name
    // lookup reports it as it does any other unknown name. plainDefaultPort is the port of
    // a plain text without one.
    static ServerAddress parse(const QString &text, quint16 plainDefaultPort = PlainPort);

    // "host:port", the host in lower case and an IPv6 address in brackets: the name under
    // which a trusted certificate is stored.
    QString hostPort() const;

    bool isSecure() const { return security != Security::Plain; }
    friend bool operator==(const ServerAddress &, const ServerAddress &) = default;
};
