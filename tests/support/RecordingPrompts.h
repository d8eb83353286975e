// Answers the modal prompts at once and keeps what was asked, so tests can check the texts.
#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class RecordingPrompts final : public Prompts {
public:
    struct Shown {
        enum Kind { Message, Question, OpenFile, Certificate } kind = Message;
        QString text;
        QString title; // the title as shown: "Vantro" when none was given
        Icon icon = Icon::None;
        OpenFileRequest request;
        QPointer<QWidget> over; // the window a message box opens over; none for the main window
        bool hadOver = false; // a window was given (it may be gone by now)
    };

    void message(const QString &text, const std::optional<QString> &title, Icon icon, QWidget *over) override;
    bool askYesNo(const QString &text, const QString &title) override;
    QString openFileName(const OpenFileRequest &request) override;
    bool askTrustCertificate(const TlsFailure &failure) override;

    QList<Shown> shown;
    QList<bool> yesNoAnswers;      // taken from the front; No when empty
    QStringList openFileAnswers;   // taken from the front; cancel when empty
    QList<bool> trustAnswers;      // taken from the front; not trusted when empty
    // Runs while a box is "open", like the event loop of a real modal box would.
    std::function<void(const Shown &)> whileOpen;

    QStringList texts() const;
};
