#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the application folder and the roaming application-data folder at a fresh
// temporary folder. Create it before any service's first instance() call.
class VYTestRoots
{
public:
    VYTestRoots();
    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    QString applicationDir() const { return m_root.path() + QStringLiteral("/app"); }
    QString appDataDir() const { return m_root.path() + QStringLiteral("/appdata"); }
    QString configDir() const { return m_root.path() + QStringLiteral("/config"); }
    // The per-game cache path for the default ids.
    QString cachePath() const { return appDataDir() + QStringLiteral("/VYInstall_tavi/V143/C4"); }
    QString cacheFolder() const { return applicationDir() + QStringLiteral("/vy_game_cache"); }

private:
    QTemporaryDir m_root;
};
