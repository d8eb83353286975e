// The one seam for modal questions: message boxes and the file dialog. The window build
// shows real dialogs, the headless check writes to standard error, tests answer them.
#pragma once

#include <QString>

#include <optional>

class QWidget;
struct TlsFailure;

class Prompts {
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    // The filter is written "Description|*.ext|Description|*.ext"; index counts from 1.
    struct OpenFileRequest {
        QString filter;
        int filterIndex = 1;
        bool hideReadOnly = false;
        // Where the dialog starts; empty leaves it to the dialog.
        QString startFolder;
    };

    virtual ~Prompts() = default;

    // A modal box with an OK button. No title means the application's title, "Vantro";
    // an empty title is shown empty. The text is always shown as plain text. over: the window
    // the box belongs to and opens over; none means the program's main window.
    virtual void message(const QString &text, const std::optional<QString> &title = std::nullopt,
                         Icon icon = Icon::None, QWidget *over = nullptr) = 0;
    // A modal Yes/No question; true only for Yes.
    virtual bool askYesNo(const QString &text, const QString &title) = 0;
    // The modal open-file dialog; an empty text when the user cancels.
    virtual QString openFileName(const OpenFileRequest &request) = 0;
    // A certificate that is not trusted: shows what is wrong and what the certificate is, and
    // asks whether to trust it for its host and port. True only when the user trusts it.
    virtual bool askTrustCertificate(const TlsFailure &failure) = 0;

    static QString applicationTitle() { return QStringLiteral("Vantro"); }
    // The question about an untrusted certificate, as every kind of prompt words it.
    static QString certificateQuestionTitle();
    static QString certificateQuestion(const TlsFailure &failure);
};
