// Records everything a check reports, in order, as short "kind:text" entries.
#pragma once

#include "check/MailCheck.h"

#include <QStringList>

using namespace Qt::StringLiterals;

struct CheckProbe {
    explicit CheckProbe(MailCheck &check)
    {
        // The handlers capture this, so a probe must stay at one address for as long as the check
        // can emit; it is never copied or moved once connected, and each rig declares it right
        // after the check it watches.
        auto log = [this](const QString &entry) { events.append(entry); };
        QObject::connect(&check, &MailCheck::lastStatusChanged, [=](const QString &t) { log(u"status:"_s + t); });
        QObject::connect(&check, &MailCheck::serverTextChanged, [=](const QString &t) { log(u"server:"_s + t); });
        // The check's time text is dropped: the entry only records that a check time was reported,
        // and it has no colon, so of() never returns it.
        QObject::connect(&check, &MailCheck::lastCheckChanged, [=](const QString &) { log(u"checked"_s); });
        QObject::connect(&check, &MailCheck::counted, [=](int total, int fresh) {
            log(u"counted:"_s + QString::number(total) + u'/' + QString::number(fresh));
        });
        QObject::connect(&check, &MailCheck::retrievalStarted,
                         [=](int count) { log(u"started:"_s + QString::number(count)); });
        // One entry per header, and the block, size and cut flag go to three lists at the same
        // index, so the n-th header's raw data can be read alongside its "add:" entry.
        QObject::connect(&check, &MailCheck::headerRetrieved,
                         [=, this](int number, const QByteArray &block, qint64 size, bool cut) {
                             log(u"add:"_s + QString::number(number));
                             blocks.append(block);
                             sizes.append(size);
                             cuts.append(cut);
                         });
        QObject::connect(&check, &MailCheck::retrievalFinished, [=] { log(u"finished"_s); });
        QObject::connect(&check, &MailCheck::retrievalInterrupted, [=] { log(u"interrupted"_s); });
        // A failure is logged as text for order and kept whole in failures, so tests can compare
        // its kind, title, socket error and TLS details.
        QObject::connect(&check, &MailCheck::failed, [=, this](const CheckFailure &f) {
            log(u"failed:"_s + f.text);
            failures.append(f);
        });
        QObject::connect(&check, &MailCheck::accountChecked, [=] { log(u"account"_s); });
        // The outcome is stored before "ended" is logged, so code that waits for outcomes to grow
        // sees the log entry in place too.
        QObject::connect(&check, &MailCheck::checkEnded, [=, this](MailCheck::Outcome o) {
            outcomes.append(o);
            log(u"ended"_s);
        });
    }

    // The entries of one kind, without their "kind:" prefix.
    QStringList of(const QString &kind) const
    {
        // The prefix is kind plus a colon, so "status" never matches a "server:" entry, and bare
        // entries such as "finished" never match. For example, "counted:3/2" with kind "counted"
        // yields "3/2".
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(kind + u':'))
                out.append(e.mid(kind.size() + 1));
        return out;
    }
    QString last(const QString &kind) const
    {
        // Nothing of that kind gives a null QString, so a test comparing against QString() passes
        // both when the last text was empty and when none came at all.
        const QStringList all = of(kind);
        return all.isEmpty() ? QString() : all.constLast();
    }
    // Only the header list's entries, in order.
    QStringList retrievalEvents() const
    {
        // These four kinds trace the header list: "started:N", then one "add:" per header, then
        // "finished" or "interrupted"; status and server entries are filtered out.
        QStringList out;
        for (const QString &e : events)
            if (e.startsWith(u"started:"_s) || e == u"finished" || e == u"interrupted" || e.startsWith(u"add:"))
                out.append(e);
        return out;
    }

    QStringList events;
    QList<QByteArray> blocks;
    QList<qint64> sizes;
    QList<bool> cuts;
    QList<CheckFailure> failures;
    QList<MailCheck::Outcome> outcomes;
};
