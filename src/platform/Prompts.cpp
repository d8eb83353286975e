/*
 * Builds the plain-text question about an untrusted certificate: its errors one per line, subject,
 * issuer, validity dates in the locale's short form and the SHA-256 fingerprint in colon-separated
 * pairs.
 */
#include "platform/Prompts.h"

#include "platform/TlsFailure.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// "AB:CD:..." reads more easily than 64 digits in a row and is how other programs show it.
QString grouped(const QByteArray &hex)
{
    QStringList pairs;
    // Two hex digits per pair: "ABCDEF" becomes "AB:CD:EF"; a single digit left at the end is
    // dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs.append(QString::fromLatin1(hex.mid(i, 2)));
    return pairs.join(u':');
}

} // namespace

QString Prompts::certificateQuestionTitle()
{
    return u"Vantro - Certificate Not Trusted"_s;
}

QString Prompts::certificateQuestion(const TlsFailure &failure)
{
    // The default locale, so the dates read as the user expects them.
    const QLocale locale;
    QString text = u"The certificate of %1 is not trusted:\n"_s.arg(failure.hostPort());
    for (const QString &error : failure.errors)
        text += u"  - "_s + error + u'\n';
    text += u"\nSubject: "_s + failure.subject;
    text += u"\nIssuer: "_s + failure.issuer;
    text += u"\nValid from "_s + locale.toString(failure.notBefore, QLocale::ShortFormat) + u" to "_s
            + locale.toString(failure.notAfter, QLocale::ShortFormat);
    text += u"\nSHA-256: "_s + grouped(failure.sha256);
    text += u"\n\nTrust this certificate for %1? Only exactly this certificate will be accepted for it; "
            "a different one will be asked about again."_s.arg(failure.hostPort());
    return text;
}
