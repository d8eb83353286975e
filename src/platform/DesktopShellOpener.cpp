#include "platform/DesktopShellOpener.h"

#include <QDesktopServices>

void DesktopShellOpener::openUrl(QObject *, const QUrl &url)
{
    // The desktop needs no owner window; its result is ignored on purpose.
    QDesktopServices::openUrl(url);
}
