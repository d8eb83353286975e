// Prompts that answer every box at once and show nothing: a fuzz run has nobody to read them.
#pragma once

#include "platform/Prompts.h"

class QuietPrompts final : public Prompts {
public:
    void message(const QString &, const std::optional<QString> &, Icon, QWidget *) override { ++messages; }
    bool askYesNo(const QString &, const QString &) override { return false; }
    QString openFileName(const OpenFileRequest &) override { return {}; }
    bool askTrustCertificate(const TlsFailure &) override { return false; }

    int messages = 0;
};
