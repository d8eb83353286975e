/*
 * Wraps another socket control: each call is handed to it and its six signals are re-emitted from
 * this one, while SendData and GetData add to byte counters. The counters only grow until
 * resetCounts sets all three to zero.
 */
#include "CountingSocketControl.h"

CountingSocketControl::CountingSocketControl(SocketControl &inner, QObject *parent)
    : SocketControl(parent)
    , m_inner(inner)
{
    // The check listens to this control only: every event of the inner one is passed on as it is.
    connect(&m_inner, &SocketControl::connected, this, &SocketControl::connected);
    connect(&m_inner, &SocketControl::dataArrival, this, &SocketControl::dataArrival);
    connect(&m_inner, &SocketControl::closed, this, &SocketControl::closed);
    connect(&m_inner, &SocketControl::error, this, &SocketControl::error);
    connect(&m_inner, &SocketControl::encrypted, this, &SocketControl::encrypted);
    connect(&m_inner, &SocketControl::tlsFailed, this, &SocketControl::tlsFailed);
}

void CountingSocketControl::SendData(const QByteArray &data)
{
    m_sent += data.size();
    m_inner.SendData(data);
}

QByteArray CountingSocketControl::GetData()
{
    QByteArray data = m_inner.GetData();
    // An empty result adds nothing and is not counted as a read.
    if (!data.isEmpty()) {
        m_received += data.size();
        ++m_reads;
    }
    return data;
}

void CountingSocketControl::resetCounts()
{
    m_sent = 0;
    m_received = 0;
    m_reads = 0;
}
