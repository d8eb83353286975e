// A tray shell that keeps every record it is sent, the icon menus and the messages shown at the
// icons, and hands out icon handles, for tray tests.
#pragma once

#include "platform/TrayShell.h"
#include "platform/NotifyIconData.h"

#include <QList>
#include <QMenu>
#include <QPointer>

#include <map>

class RecordingTrayShell final : public TrayShell {
public:
    struct Call {
        quint32 message = 0;
        QByteArray bytes;
        NotifyIconData record;
    };

    bool notifyIcon(quint32 message, const QByteArray &record) override
    {
        calls.append({ message, record, NotifyIconData::fromBytes(record).value_or(NotifyIconData {}) });
        return true;
    }
    quint32 iconHandle(const QIcon &icon) override
    {
        if (icon.isNull())
            return 0;
        const quint32 handle = m_next++;
        icons.emplace(handle, icon);
        return handle;
    }
    void releaseIcon(quint32 handle) override { icons.erase(handle); }
    bool isAvailable() const override { return available; }
    void setIconMenu(quint32 hWnd, quint32 uID, QMenu *menu) override { menus[{ hWnd, uID }] = menu; }
    bool showIconMessage(quint32 hWnd, quint32 uID, const QString &title, const QString &text) override
    {
        messages.append({ hWnd, uID, title, text });
        return available;
    }

    struct Message {
        quint32 hWnd = 0;
        quint32 uID = 0;
        QString title;
        QString text;
    };

    QList<Call> calls;
    std::map<std::pair<quint32, quint32>, QPointer<QMenu>> menus;
    QList<Message> messages;
    std::map<quint32, QIcon> icons; // handles not yet released
    bool available = true;

private:
    quint32 m_next = 0x500;
};
