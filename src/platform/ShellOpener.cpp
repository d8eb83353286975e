/*
 * Parses the target strictly and hands it to the subclass's openUrl only when it is a valid mailto
 * URL with a path, or a valid http or https URL with a host.
 */
#include "platform/ShellOpener.h"

using namespace Qt::StringLiterals;

void ShellOpener::ShellOpen(QObject *owner, const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (isAllowed(url))
        openUrl(owner, url);
}

bool ShellOpener::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == u"mailto"_s)
        return !url.path().isEmpty();
    return (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}
