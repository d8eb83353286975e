// Certificates the user chose to trust: one SHA-256 fingerprint per "host:port", kept in the
// settings store's own section so a pin outlives the accounts and never mixes with them.
#pragma once

#include <QByteArray>
#include <QString>

class SettingsStore;

class CertificatePins {
public:
    static inline const QString Application = QStringLiteral("Vantro");
    static inline const QString Section = QStringLiteral("TrustedCertificates");

    explicit CertificatePins(SettingsStore &store);

    // The fingerprint as pins are compared: 64 upper-case hex digits. A hand-edited value may
    // hold colons, blanks and lower case; anything that is not a SHA-256 then gives empty.
    static QByteArray normalized(const QByteArray &fingerprint);

    // The pin stored for "host:port" (ServerAddress::hostPort), or empty.
    QByteArray pinFor(const QString &hostPort) const;
    // Stores the pin and writes the store at once; false when the fingerprint is not a SHA-256
    // or the store could not be written (the previous file is then still whole).
    bool trust(const QString &hostPort, const QByteArray &sha256);
    // Removes the pins of every port of host (a name, an address, "[v6]" or "v6"), written at
    // once; false when the store could not be written.
    bool forgetHost(const QString &host);

private:
    SettingsStore &m_store;
};
