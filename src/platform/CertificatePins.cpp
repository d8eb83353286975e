/*
 * Stores and looks up trusted certificate fingerprints in the settings store, one key per
 * "host:port" under a fixed application and section. Values pass through normalized both when
 * stored and when read, so a stored value that is not a SHA-256 reads as no pin.
 */
#include "platform/CertificatePins.h"

#include "platform/SettingsStore.h"

#include <QStringList>

namespace {

QString bareHost(QString host)
{
    host = host.trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return host;
}

// The host of a "host:port" key; an IPv6 host is in brackets.
QString hostOfKey(const QString &key)
{
    const qsizetype colon = key.lastIndexOf(u':');
    // With no colon, or only a leading one, the whole key is the host; "mail.example.org:995"
    // gives "mail.example.org", and "[::1]:993" gives "::1" once bareHost drops the brackets.
    return bareHost(colon > 0 ? key.left(colon) : key);
}

} // namespace

CertificatePins::CertificatePins(SettingsStore &store)
    : m_store(store)
{
}

QByteArray CertificatePins::normalized(const QByteArray &fingerprint)
{
    QByteArray hex;
    hex.reserve(64);
    for (const char c : fingerprint) {
        if (c == ':' || c == ' ' || c == '\t')
            continue;
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !letter)
            return {};
        // Clearing bit 0x20 turns 'a'-'f' into 'A'-'F' and leaves upper-case letters unchanged.
        hex.append(digit ? c : char(c & ~0x20));
    }
    return hex.size() == 64 ? hex : QByteArray();
}

QByteArray CertificatePins::pinFor(const QString &hostPort) const
{
    return normalized(m_store.read(Application, Section, hostPort, {}).toLatin1());
}

bool CertificatePins::trust(const QString &hostPort, const QByteArray &sha256)
{
    const QByteArray pin = normalized(sha256);
    if (pin.isEmpty())
        return false;
    m_store.write(Application, Section, hostPort, QString::fromLatin1(pin));
    return m_store.sync();
}

bool CertificatePins::forgetHost(const QString &host)
{
    const QString wanted = bareHost(host);
    bool removed = false;
    const QStringList keys = m_store.keys(Application, Section);
    for (const QString &key : keys) {
        if (hostOfKey(key) == wanted) {
            m_store.remove(Application, Section, key);
            removed = true;
        }
    }
    // When no key matched, nothing is written and the call reports true.
    return !removed || m_store.sync();
}
