// A socket control that passes everything to another one and counts the bytes each way, so a
// benchmark can say what a check sent and received without touching the check.
#pragma once

#include "platform/SocketControl.h"

class CountingSocketControl final : public SocketControl {
    Q_OBJECT
public:
    // inner must outlive this control.
    explicit CountingSocketControl(SocketControl &inner, QObject *parent = nullptr);

    qint16 State() const override { return m_inner.State(); }
    QString RemoteHost() const override { return m_inner.RemoteHost(); }
    void setRemoteHost(const QString &host) override { m_inner.setRemoteHost(host); }
    quint16 RemotePort() const override { return m_inner.RemotePort(); }
    void setRemotePort(quint16 port) override { m_inner.setRemotePort(port); }
    void Connect() override { m_inner.Connect(); }
    void SendData(const QByteArray &data) override;
    QByteArray GetData() override;
    void Close() override { m_inner.Close(); }
    void StartTls() override { m_inner.StartTls(); }
    bool isEncrypted() const override { return m_inner.isEncrypted(); }
    QString tlsSession() const override { return m_inner.tlsSession(); }

    // Bytes the check handed over for sending and bytes it took, since the last reset.
    qint64 bytesSent() const { return m_sent; }
    qint64 bytesReceived() const { return m_received; }
    // GetData calls that returned something: how often the check woke up to read.
    qint64 reads() const { return m_reads; }
    void resetCounts();

private:
    SocketControl &m_inner;
    qint64 m_sent = 0;
    qint64 m_received = 0;
    qint64 m_reads = 0;
};
