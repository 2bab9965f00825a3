#pragma once

#include <QThread>

class VYUpdateModel;

// Tells, before the update prompt, whether the release's cache file already holds
// its installer; a file with another MD5 is deleted. One run per prompt.
class VYUpdateMD5Thread : public QThread
{
    Q_OBJECT
public:
    explicit VYUpdateMD5Thread(VYUpdateModel *model, QObject *parent = nullptr);
    ~VYUpdateMD5Thread() override;

signals:
    void handleMD5Result(bool bDirectInstall);

protected:
    void run() override;

private:
    bool handleMatchMD5();

    VYUpdateModel *m_model;
};
