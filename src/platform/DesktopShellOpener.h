// The desktop's own opener for web and mail links.
#pragma once

#include "platform/ShellOpener.h"

class DesktopShellOpener final : public ShellOpener {
protected:
    void openUrl(QObject *owner, const QUrl &url) override;
};
