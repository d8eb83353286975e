// Real modal message boxes and the open-file dialog, parented to a window of the program.
#pragma once

#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget *parent = nullptr) : m_parent(parent) { }
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text, const std::optional<QString> &title, Icon icon, QWidget *over) override;
    bool askYesNo(const QString &text, const QString &title) override;
    QString openFileName(const OpenFileRequest &request) override;
    bool askTrustCertificate(const TlsFailure &failure) override;

    // "Wave Sound Files (*.wav)|*.wav|AVI Movie (*.avi)|*.avi" -> Qt's ";;"-separated filters.
    static QStringList qtFilters(const QString &filter);

private:
    QPointer<QWidget> m_parent;
};
