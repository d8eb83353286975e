/*
 * Fakes the modal prompts: each call records what would be shown in shown, runs whileOpen, and
 * answers from queues the test fills beforehand. Each answer is taken from the front of its queue,
 * and an empty queue gives No, cancel or not trusted.
 */
#include "support/RecordingPrompts.h"

void RecordingPrompts::message(
    const QString &text, const std::optional<QString> &title, Icon icon, QWidget *over)
{
    Shown s;
    s.over = over;
    s.hadOver = over != nullptr;
    s.kind = Shown::Message;
    s.text = text;
    // When no title is given, the application title is recorded, just as a real box would show it.
    s.title = title.value_or(applicationTitle());
    s.icon = icon;
    shown.append(s);
    // Runs after the entry is appended, so the callback already finds its own box in shown.
    if (whileOpen)
        whileOpen(s);
}

bool RecordingPrompts::askYesNo(const QString &text, const QString &title)
{
    Shown s;
    s.kind = Shown::Question;
    s.text = text;
    s.title = title;
    s.icon = Icon::Question;
    shown.append(s);
    if (whileOpen)
        whileOpen(s);
    // Each answer is used once, in order. With the queue empty the answer is No.
    return !yesNoAnswers.isEmpty() && yesNoAnswers.takeFirst();
}

QString RecordingPrompts::openFileName(const OpenFileRequest &request)
{
    Shown s;
    s.kind = Shown::OpenFile;
    s.request = request;
    shown.append(s);
    if (whileOpen)
        whileOpen(s);
    return openFileAnswers.isEmpty() ? QString() : openFileAnswers.takeFirst();
}

bool RecordingPrompts::askTrustCertificate(const TlsFailure &failure)
{
    Shown s;
    s.kind = Shown::Certificate;
    // The recorded text and title come from certificateQuestion and certificateQuestionTitle, so
    // tests can check the wording built from the failure.
    s.text = certificateQuestion(failure);
    s.title = certificateQuestionTitle();
    s.icon = Icon::Warning;
    shown.append(s);
    if (whileOpen)
        whileOpen(s);
    return !trustAnswers.isEmpty() && trustAnswers.takeFirst();
}

QStringList RecordingPrompts::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out.append(s.text);
    return out;
}
