// An in-memory settings store that keeps every read and write in order, to check the keys
// and the order the program uses them in.
#pragma once

#include "platform/SettingsStore.h"

#include <QHash>
#include <QStringList>

class RecordingSettingsStore final : public SettingsStore {
public:
    QString read(const QString &application, const QString &section, const QString &key,
        const QString &defaultValue) override
    {
        reads.append(application + u'|' + section + u'|' + key);
        return values.value(key, defaultValue);
    }
    void write(
        const QString &application, const QString &section, const QString &key, const QString &value) override
    {
        writes.append(application + u'|' + section + u'|' + key);
        values.insert(key, value);
    }
    void remove(const QString &application, const QString &section, const QString &key) override
    {
        removes.append(application + u'|' + section + u'|' + key);
        values.remove(key);
    }
    QStringList keys(const QString &application, const QString &section) override
    {
        Q_UNUSED(application);
        return section == u"Startup" ? values.keys() : QStringList();
    }
    bool sync() override
    {
        ++syncs;
        return syncResult;
    }

    QHash<QString, QString> values; // by key, in section "Startup" of "Vantro"
    QStringList reads; // "Vantro|Startup|Server", ...
    QStringList writes;
    QStringList removes;
    int syncs = 0;
    bool syncResult = true;
};
