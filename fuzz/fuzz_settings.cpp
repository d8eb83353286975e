// The settings loaded from any INI file, as a user may edit it or a broken disk may leave it; then
// saved and loaded again, which must give back what was saved.
//
// Input: the file's bytes.
#include "FuzzSupport.h"
#include "QuietPrompts.h"

#include "accounts/PasswordCrypt.h"
#include "accounts/StoredSettings.h"
#include "platform/DesCipher.h"
#include "platform/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// In memory where the system has such a folder: the save syncs its file to the disk, which on a
// virtual disk costs more than everything else in a run.
QTemporaryDir *folder()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? QStringLiteral("/dev/shm/vantro-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/vantro-fuzz-XXXXXX"));
    return &dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::makeApplication();
    if (!folder()->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder()->filePath(QStringLiteral("Vantro.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    DesCipher cipher;
    QuietPrompts prompts;
    PasswordCrypt crypt(cipher, prompts);
    StoredSettings loaded;
    const QString application = QStringLiteral("Vantro");
    const QString section = QStringLiteral("Startup");
    const QString keyTextKey = QStringLiteral("PassKeyText");
    QString keyText;
    {
        IniSettingsStore store(path, QStringLiteral("Vantro"));
        loaded = StoredSettings::load(store, crypt);
        keyText = store.read(application, section, keyTextKey, QString());
        (void)store.keys(QStringLiteral("Vantro"), QStringLiteral("Startup"));
        FUZZ_EXPECT(loaded.serverList.size() <= 32767 && loaded.passList.size() <= 32767);
        // A list size of thousands is read as written, but saving it again only costs the run its speed.
        if (loaded.serverList.size() + loaded.nameList.size() + loaded.passList.size() > 300)
            return 0;
        if (!StoredSettings::save(store, crypt, loaded))
            return 0; // refused, the file is left as it was: nothing to compare
    }

    IniSettingsStore again(path, QStringLiteral("Vantro"));
    // The key text is not ours to write, and QSettings, which writes the whole file anew, gives a
    // list value holding a NUL character back in another form: past that, passwords differ.
    if (again.read(application, section, keyTextKey, QString()) != keyText)
        return 0;
    const StoredSettings reloaded = StoredSettings::load(again, crypt);
    FUZZ_EXPECT(reloaded.server == loaded.server);
    FUZZ_EXPECT(reloaded.user == loaded.user);
    FUZZ_EXPECT(reloaded.pass == loaded.pass);
    FUZZ_EXPECT(reloaded.interval == loaded.interval);
    FUZZ_EXPECT(reloaded.soundFile == loaded.soundFile);
    FUZZ_EXPECT(reloaded.serverList == loaded.serverList);
    FUZZ_EXPECT(reloaded.nameList == loaded.nameList);
    FUZZ_EXPECT(reloaded.passList == loaded.passList);
    FUZZ_EXPECT(reloaded.notify == loaded.notify && reloaded.useKeyring == loaded.useKeyring);
    FUZZ_EXPECT(reloaded.windowPos == loaded.windowPos);
    // A value that is none of the check box's states is not loaded; the window's state is saved.
    FUZZ_EXPECT(!loaded.startMinimized || reloaded.startMinimized == loaded.startMinimized);
    return 0;
}
