// Records everything a check reports, in order, as short "kind:text" entries.
#pragma once

#include "check/MailCheck.h"

#include <QStringList>

using namespace Qt::StringLiterals;

struct CheckProbe {
    explicit CheckProbe(MailCheck &check)
    {
        auto log = [this](const QString &entry) { events.append(entry); };
        QObject::connect(&check, &MailCheck::lastStatusChanged, [=](const QString &t) { log(u"status:"_s + t); });
        QObject::connect(&check, &MailCheck::serverTextChanged, [=](const QString &t) { log(u"server:"_s + t); });
        QObject::connect(&check, &MailCheck::lastCheckChanged, [=](const QString &) { log(u"checked"_s); });
        QObject::connect(&check, &MailCheck::windowIconChanged,
                         [=](int n) { log(u"icon:"_s + QString::number(n)); });
        QObject::connect(&check, &MailCheck::trayRefreshed, [=](const QString &t) { log(u"tray:"_s + t); });
        QObject::connect(&check, &MailCheck::trayTipChanged, [=](const QString &t) { log(u"tip:"_s + t); });
        QObject::connect(&check, &MailCheck::alertRequested, [=] { log(u"alert"_s); });
        QObject::connect(&check, &MailCheck::headerCaption, [=](const QString &t) { log(u"caption:"_s + t); });
        QObject::connect(&check, &MailCheck::headersCleared, [=] { log(u"cleared"_s); });
        QObject::connect(&check, &MailCheck::headersRed, [=] { log(u"red"_s); });
        QObject::connect(&check, &MailCheck::headersGreen, [=] { log(u"green"_s); });
        QObject::connect(&check, &MailCheck::headersYellow, [=] { log(u"yellow"_s); });
        QObject::connect(&check, &MailCheck::headerAdded, [=, this](int number, const QByteArray &block) {
            log(u"add:"_s + QString::number(number));
            blocks.append(block);
        });
        QObject::connect(&check, &MailCheck::accountChecked, [=] { log(u"account"_s); });
        QObject::connect(&check, &MailCheck::checkEnded, [=, this](MailCheck::Outcome o) {
            outcomes.append(o);
            log(u"ended"_s);
        });
    }

    // The entries of one kind, without their "kind:" prefix.
    QStringList of(const QString &kind) const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(kind + u':'))
                out.append(e.mid(kind.size() + 1));
        return out;
    }
    QString last(const QString &kind) const
    {
        const QStringList all = of(kind);
        return all.isEmpty() ? QString() : all.constLast();
    }
    // Only the header window's entries, in order.
    QStringList headerEvents() const
    {
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(u"caption:"_s) || e == u"cleared" || e == u"red" || e == u"green" || e.startsWith(u"add:"))
                out.append(e);
        return out;
    }

    QStringList events;
    QList<QByteArray> blocks;
    QList<MailCheck::Outcome> outcomes;
};
