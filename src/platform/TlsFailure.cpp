/*
 * Builds the failure records a TLS connection reports. certificate() keeps Qt's error texts, once
 * each, together with the peer certificate's subject, issuer, validity dates and SHA-256
 * fingerprint. handshake() keeps only the one text the caller gives. hostPort() formats through
 * ServerAddress, so the key matches the one pins are stored under, and summary() joins the reasons
 * into one line, adding the fingerprint only for a certificate failure.
 */
#include "platform/TlsFailure.h"

#include "platform/ServerAddress.h"

#include <QSslCertificate>
#include <QSslError>

using namespace Qt::StringLiterals;

namespace {

// "CN=localhost, O=Example": every attribute in the certificate's order, so two certificates
// with the same common name still read differently.
QString distinguishedName(const QSslCertificate &certificate, bool issuer)
{
    QStringList parts;
    const QList<QByteArray> attributes
        = issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    // An attribute can hold several values, so each value becomes its own "attr=value" part; two
    // OU values give two OU parts, in the order the certificate lists them.
    for (const QByteArray &attribute : attributes) {
        const QStringList values
            = issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        for (const QString &value : values)
            parts.append(QString::fromLatin1(attribute) + u'=' + value);
    }
    return parts.join(u", "_s);
}

} // namespace

TlsFailure TlsFailure::certificate(
    const QString &host, quint16 port, const QList<QSslError> &errors, const QSslCertificate &peer)
{
    TlsFailure failure;
    failure.kind = Kind::Certificate;
    failure.host = host;
    failure.port = port;
    for (const QSslError &error : errors)
        failure.errors.append(error.errorString());
    // Different QSslError entries can give the same text; removeDuplicates keeps the first of each
    // and their order.
    failure.errors.removeDuplicates();
    failure.subject = distinguishedName(peer, false);
    failure.issuer = distinguishedName(peer, true);
    failure.notBefore = peer.effectiveDate();
    failure.notAfter = peer.expiryDate();
    // digest gives raw bytes; toHex and then toUpper turn the 32 bytes into 64 upper-case hex
    // characters with no separators.
    failure.sha256 = peer.digest(QCryptographicHash::Sha256).toHex().toUpper();
    return failure;
}

TlsFailure TlsFailure::handshake(const QString &host, quint16 port, const QString &text)
{
    TlsFailure failure;
    failure.kind = Kind::Handshake;
    failure.host = host;
    failure.port = port;
    failure.errors = QStringList { text };
    return failure;
}

QString TlsFailure::hostPort() const
{
    ServerAddress address;
    address.host = host;
    address.port = port;
    return address.hostPort();
}

QString TlsFailure::summary() const
{
    const QString where = hostPort();
    const QString reasons = errors.join(u"; "_s);
    // A handshake failure has no certificate and an empty sha256, so its line leaves the
    // fingerprint out.
    if (kind == Kind::Certificate)
        return u"The certificate of %1 is not trusted: %2 (SHA-256 %3)"_s.arg(
            where, reasons, QString::fromLatin1(sha256));
    return u"Secure connection to %1 failed: %2"_s.arg(where, reasons);
}
