// Prompts for the headless check: every message goes to standard error, questions are answered No.
#pragma once

#include "platform/Prompts.h"

#include <cstdio>

class StderrPrompts final : public Prompts {
public:
    explicit StderrPrompts(std::FILE *out = stderr) : m_out(out) { }

    void message(const QString &text, const std::optional<QString> &title, Icon icon, QWidget *over) override;
    bool askYesNo(const QString &text, const QString &title) override;
    QString openFileName(const OpenFileRequest &request) override;
    bool askTrustCertificate(const TlsFailure &failure) override;

private:
    std::FILE *m_out;
};
