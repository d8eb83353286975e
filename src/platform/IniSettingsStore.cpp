#include "platform/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

QString keyId(const QString &section, const QString &key)
{
    return folded(section) + u'/' + folded(key);
}

QString userFileName(const QString &application)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, application, application).fileName();
}

// Removes a file when it goes out of scope, unless released.
class FileRemover {
public:
    explicit FileRemover(QString path)
        : m_path(std::move(path))
    {
    }
    ~FileRemover()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    FileRemover(const FileRemover &) = delete;
    FileRemover &operator=(const FileRemover &) = delete;
    void release() { m_path.clear(); }

private:
    QString m_path;
};

QMap<QString, QVariant> readSettings(const QString &path)
{
    QMap<QString, QVariant> values;
    const QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        values.insert(key, settings.value(key));
    return values;
}

// Looked at without opening it: opening a FIFO blocks until a writer comes.
QString unusableFileProblem(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists() || (file.isFile() && file.isReadable()))
        return {};
    return u"The settings file \"%1\" is not a regular file Vantro can read. It is left as it is: "
           "no settings are read from it, and this session's settings cannot be saved."_s
        .arg(path);
}

} // namespace

IniSettingsStore::IniSettingsStore(const QString &application)
    : IniSettingsStore(userFileName(application), application)
{
}

IniSettingsStore::IniSettingsStore(const QString &filePath, const QString &application)
    : m_fileName(QFileInfo(filePath).absoluteFilePath())
    , m_application(application)
    , m_problem(unusableFileProblem(m_fileName))
{
    if (!m_problem.isEmpty())
        return;
    m_values = readSettings(m_fileName);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        if (slash < 0)
            continue; // outside any section
        const QString section = it.key().left(slash);
        m_sections.insert(folded(section), section);
        m_keys.insert(keyId(section, it.key().mid(slash + 1)), it.key());
    }
}

QString IniSettingsStore::read(
    const QString &application, const QString &section, const QString &key, const QString &defaultValue)
{
    if (folded(application) != folded(m_application))
        return defaultValue;
    const auto found = m_keys.constFind(keyId(section, key));
    if (found == m_keys.constEnd())
        return defaultValue;
    const QVariant value = m_values.value(*found);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return value.toString();
}

void IniSettingsStore::write(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    if (folded(application) != folded(m_application)) {
        m_refusedWrite = true;
        return;
    }
    const QString id = keyId(section, key);
    auto found = m_keys.constFind(id);
    if (found == m_keys.constEnd()) {
        const QString spelling = m_sections.value(folded(section), section);
        m_sections.insert(folded(section), spelling);
        found = m_keys.insert(id, spelling + u'/' + key);
    }
    m_values.insert(*found, value);
    m_written.insert(*found);
    m_removed.remove(*found);
    m_changed = true;
}

void IniSettingsStore::remove(const QString &application, const QString &section, const QString &key)
{
    if (folded(application) != folded(m_application)) {
        m_refusedWrite = true;
        return;
    }
    const auto found = m_keys.constFind(keyId(section, key));
    if (found == m_keys.constEnd())
        return;
    m_values.remove(*found);
    m_written.remove(*found);
    m_removed.insert(*found);
    m_keys.erase(found);
    m_changed = true;
}

QStringList IniSettingsStore::keys(const QString &application, const QString &section)
{
    QStringList names;
    if (folded(application) != folded(m_application))
        return names;
    const QString wanted = folded(section);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        if (slash >= 0 && folded(it.key().left(slash)) == wanted)
            names.append(it.key().mid(slash + 1));
    }
    return names;
}

bool IniSettingsStore::sync()
{
    if (!m_problem.isEmpty())
        return false;
    if (m_changed && writeFile())
        m_changed = false;
    return !m_changed && !m_refusedWrite;
}

bool IniSettingsStore::writeFile() const
{
    const QFileInfo target(m_fileName);
    if (!QDir().mkpath(target.absolutePath()))
        return false;

    // The new file gets a name of its own beside the old one; QTemporaryFile makes it
    // readable by its owner only, and QSaveFile, which QSettings writes through, keeps that.
    QString newName;
    {
        QTemporaryFile reserve(m_fileName + u".XXXXXX"_s);
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return false;
        newName = reserve.fileName();
    }
    FileRemover removeNew(newName);
    {
        QSettings out(newName, QSettings::IniFormat);
        out.setAtomicSyncRequired(true);
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError)
            return false;
    }

    // QSettings does not notice a single write the disk took only in part (one line over
    // 16 KiB on a full disk), so the new file is read back before it replaces the old one.
    // QSettings keeps what it wrote in a cache by file name, so it reads the bytes on disk
    // only under a second name: a hard link, or a copy where links are not possible.
    const QString checkName = newName + u".check"_s;
    FileRemover removeCheck(checkName);
    if (::link(QFile::encodeName(newName).constData(), QFile::encodeName(checkName).constData()) != 0
        && !QFile::copy(newName, checkName))
        return false;
    const QMap<QString, QVariant> readBack = readSettings(checkName);
    for (const QString &key : m_written) {
        const auto found = readBack.constFind(key);
        if (found == readBack.constEnd() || *found != m_values.value(key))
            return false;
    }
    for (const QString &key : m_removed) {
        if (readBack.contains(key))
            return false;
    }

    if (std::rename(QFile::encodeName(newName).constData(), QFile::encodeName(m_fileName).constData()) != 0)
        return false;
    removeNew.release();
    return true;
}
