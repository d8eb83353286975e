// Records the events of a socket control in the order they came, for tests that must prove
// an order ("encrypted" before "connected") or the absence of an event.
#pragma once

#include "platform/SocketControl.h"

#include <QSignalSpy>
#include <QStringList>

class SocketRecorder {
public:
    explicit SocketRecorder(SocketControl &socket)
        : m_arrived(&socket, &SocketControl::dataArrival)
    {
        const auto record
            = [this](const char *name) { return [this, name] { events.append(QString::fromLatin1(name)); }; };
        QObject::connect(&socket, &SocketControl::connected, &socket, record("connected"));
        QObject::connect(&socket, &SocketControl::encrypted, &socket, record("encrypted"));
        QObject::connect(&socket, &SocketControl::closed, &socket, record("closed"));
        QObject::connect(&socket, &SocketControl::error, &socket, [this](int number, const QString &text) {
            events.append(QStringLiteral("error %1 %2").arg(number).arg(text));
        });
        QObject::connect(&socket, &SocketControl::tlsFailed, &socket, [this](const TlsFailure &failure) {
            events.append(QStringLiteral("tlsFailed"));
            failures.append(failure);
        });
    }

    // Reads until what came ends with `end` (one reply line by default); empty after 10 s
    // without it.
    QByteArray reply(SocketControl &socket, const QByteArray &end = "\r\n")
    {
        QByteArray text = socket.GetData();
        while (!text.endsWith(end)) {
            if (!m_arrived.wait(10000))
                return {};
            text += socket.GetData();
        }
        return text;
    }
    // Sends a command line and reads its one-line reply.
    QByteArray command(SocketControl &socket, const QByteArray &line)
    {
        socket.SendData(line + "\r\n");
        return reply(socket);
    }

    QStringList events;
    QList<TlsFailure> failures;

private:
    QSignalSpy m_arrived;
};
