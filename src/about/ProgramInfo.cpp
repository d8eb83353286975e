#include "about/ProgramInfo.h"

using namespace Qt::StringLiterals;

namespace ProgramInfo {

QString productName()
{
    return u"Vantro"_s;
}

QString versionText()
{
    return productName() + u" Version "_s + QString::number(VANTRO_VERSION_MAJOR) + u'.'
        + QString::number(VANTRO_VERSION_MINOR) + u" Rev. "_s + QString::number(VANTRO_VERSION_REVISION);
}

// Placeholders until the project has a home of its own.
QString makerWebAddress()
{
    return u"https://vantro.example.org/"_s;
}

QString makerMailAddress()
{
    return u"vantro@example.org"_s;
}

} // namespace ProgramInfo
