// Why a check failed, as the check reports it. What the user then sees (a box, a tray tip, a line
// on standard error) is decided by whoever shows the check, not by the check.
#pragma once

#include "platform/TlsFailure.h"

#include <QMetaType>
#include <QString>

#include <optional>

struct CheckFailure {
    enum class Kind {
        MissingField, // the check could not start: an account field is empty or holds a line break
        Refused, // the server refused a step of the login: greeting, user name or password
        ServerError, // the server refused "stat"
        NotUnderstood, // a reply came that no step of the check was waiting for
        SocketError, // the connection failed: socketError holds the number
        TimedOut, // no connection within the connection time-out, or no reply within it
        Insecure, // no secure connection: STLS refused or the TLS handshake failed (see tls)
        Busy, // the mailbox is in use or the server has a passing fault: the next check tries again
    };

    CheckFailure() = default;
    CheckFailure(
        Kind kind_, QString text_, std::optional<QString> title_ = std::nullopt, int socketError_ = 0)
        : kind(kind_)
        , text(std::move(text_))
        , title(std::move(title_))
        , socketError(socketError_)
    {
    }

    Kind kind = Kind::Refused;
    // The text the user is told: the field's message, the refusal, the socket error's description
    // (or "Error #" and the number where the number says it all), the time-out message.
    QString text;
    // A title of its own for the box; none means the application's title.
    std::optional<QString> title;
    int socketError = 0;
    // Insecure after a handshake: why it failed, and the certificate when it was not trusted.
    std::optional<TlsFailure> tls;
};

Q_DECLARE_METATYPE(CheckFailure)
