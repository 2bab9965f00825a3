#pragma once

#include "Widget/VYBaseDialog.h"

#include <QString>

// The launcher's notice dialog. Mode 1 is the self-update prompt: a title, the
// release's change log and the download bar that starts, pauses and finishes the
// installer download and restarts into the installer; it can be closed only for an
// optional release (a forced one offers Exit instead). Mode 4 is the game-version
// notice: title and text only.
class VYPlacardDialog : public VYBaseDialog
{
    Q_OBJECT
public:
    VYPlacardDialog(int mode, bool closable);
    ~VYPlacardDialog() override;

    void setTitle(const QString &title);
    // Plain text: a change log can never pull files in.
    void setContent(const QString &content);
    void setDirectInstall(bool directInstall);

signals:
    void dialogClose();
};
