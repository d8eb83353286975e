/*
 * Gives the desktop names: the build-time application id, reused as desktop file and icon name,
 * plus the display name.
 */
#include "desktop/DesktopIdentity.h"

using namespace Qt::StringLiterals;

QString DesktopIdentity::applicationId()
{
    return QStringLiteral(VANTRO_APPLICATION_ID);
}

QString DesktopIdentity::desktopFileName()
{
    return applicationId();
}

QString DesktopIdentity::iconName()
{
    return applicationId();
}

QString DesktopIdentity::displayName()
{
    return u"Vantro"_s;
}
