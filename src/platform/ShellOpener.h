// Hands a web address or a mail link to the desktop, which opens the user's browser or mail
// program. Only http, https and mailto targets go through: a link must never run a program.
#pragma once

#include <QString>
#include <QUrl>

class QObject;

class ShellOpener {
public:
    virtual ~ShellOpener() = default;

    // Opens the target on behalf of owner (a window). Other targets are dropped without a word,
    // and so is a failure to open: there is nothing the user could do about either.
    void ShellOpen(QObject *owner, const QString &target);

    static bool isAllowed(const QUrl &url);

protected:
    virtual void openUrl(QObject *owner, const QUrl &url) = 0;
};
