#include "platform/IconResource.h"

#include <QFile>

QIcon iconResource(int number)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(number);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
