// Why a TLS handshake failed, with what the user needs to decide whether to trust a certificate.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QSslCertificate;
class QSslError;

struct TlsFailure {
    enum class Kind {
        // The peer's certificate is not trusted: self-signed, unknown issuer, expired, wrong name.
        Certificate,
        // The handshake itself failed: protocol error, version too low, closed or reset by the peer.
        Handshake,
    };

    Kind kind = Kind::Handshake;
    QString host;
    quint16 port = 0;
    // Qt's texts for a certificate, one text of ours for a handshake.
    QStringList errors;
    // Certificate only: the peer's certificate as the user should see it.
    QString subject;
    QString issuer;
    QDateTime notBefore;
    QDateTime notAfter;
    // Upper-case hex of the SHA-256 of the DER certificate, no colons: the form pins are stored in.
    QByteArray sha256;

    static TlsFailure certificate(
        const QString &host, quint16 port, const QList<QSslError> &errors, const QSslCertificate &peer);
    static TlsFailure handshake(const QString &host, quint16 port, const QString &text);

    // "host:port" as ServerAddress::hostPort gives it: the key a pin for this peer is stored under.
    QString hostPort() const;
    // One line for a status line or standard error.
    QString summary() const;
};

Q_DECLARE_METATYPE(TlsFailure)
