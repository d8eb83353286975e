#include "platform/StderrPrompts.h"

#include <QByteArray>

void StderrPrompts::message(const QString &text, const std::optional<QString> &title, Icon, QWidget *)
{
    const QString caption = title.value_or(applicationTitle());
    QString line = caption.isEmpty() ? text : caption + QLatin1String(": ") + text;
    // One message, one line: line breaks of a box become blanks.
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(m_out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(m_out);
}

bool StderrPrompts::askYesNo(const QString &text, const QString &title)
{
    message(text, title, Icon::Question, nullptr);
    return false;
}

QString StderrPrompts::openFileName(const OpenFileRequest &)
{
    return {};
}

bool StderrPrompts::askTrustCertificate(const TlsFailure &failure)
{
    // Without a window nobody can answer: the question is told and declined.
    message(certificateQuestion(failure), certificateQuestionTitle(), Icon::Warning, nullptr);
    return false;
}
