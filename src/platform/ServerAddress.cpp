#include "platform/ServerAddress.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<quint16> parsePort(QStringView digits)
{
    bool ok = false;
    const uint port = digits.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// "host", "host:port", "[v6]", "[v6]:port"; a bare IPv6 address keeps the default port and a
// port that cannot be read leaves the whole text as the host.
std::pair<QString, quint16> splitHostPort(const QString &t, quint16 defaultPort)
{
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            const QString host = t.mid(1, close - 1);
            if (close + 1 == t.size())
                return { host, defaultPort };
            if (t.at(close + 1) == u':')
                if (const auto port = parsePort(QStringView(t).mid(close + 2)))
                    return { host, *port };
        }
        return { t, defaultPort };
    }
    const qsizetype colon = t.lastIndexOf(u':');
    // More than one colon without brackets is a bare IPv6 address.
    if (colon > 0 && t.indexOf(u':') == colon)
        if (const auto port = parsePort(QStringView(t).mid(colon + 1)))
            return { t.left(colon), *port };
    return { t, defaultPort };
}

} // namespace

ServerAddress ServerAddress::parse(const QString &text, quint16 plainDefaultPort)
{
    const QString t = text.trimmed();
    struct Scheme {
        QLatin1StringView prefix;
        Security security;
        quint16 port;
    };
    static constexpr Scheme Schemes[] = {
        { "pop3s://"_L1, Security::ImplicitTls, ImplicitTlsPort },
        { "pop3://"_L1, Security::StartTls, PlainPort },
    };
    for (const Scheme &scheme : Schemes) {
        if (!t.startsWith(scheme.prefix, Qt::CaseInsensitive))
            continue;
        QString authority = t.mid(scheme.prefix.size());
        // A URL copied from elsewhere often ends in "/".
        if (authority.endsWith(u'/'))
            authority.chop(1);
        const auto [host, port] = splitHostPort(authority, scheme.port);
        return { scheme.security, host, port };
    }
    const auto [host, port] = splitHostPort(t, plainDefaultPort);
    return { Security::Plain, host, port };
}

QString ServerAddress::hostPort() const
{
    const QString name = host.toLower();
    const QString shown = name.contains(u':') ? u'[' + name + u']' : name;
    return shown + u':' + QString::number(port);
}
