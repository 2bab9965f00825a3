/*
 * Gives game panel tests fixed answers for free space and language, and an ini file that sends the
 * CDN hosts to one origin.
 */
#include "support/VYTestGameSetup.h"

#include "File/VYFilePreference.h"
#include "support/VYTestRoots.h"

#include <QDir>
#include <QFile>

bool vyPointLauncherHostsAt(const VYTestRoots &roots, const QString &origin)
{
    if (!QDir().mkpath(roots.applicationDir()))
        return false;
    QFile ini(roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray host = origin.toUtf8();
    // All three keys get the same origin, so one server can answer for them.
    const QByteArray text = "[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\nweb_cdn=" + host + "\n";
    return ini.write(text) == text.size();
}

qint64 vyPlentyOfSpace(const QString &)
{
    // 1,099,511,627,776 bytes; the LL is needed, as a 32-bit int cannot be shifted by 40.
    return 1LL << 40;
}

QString vyEnglishOnly()
{
    return QStringLiteral("en");
}

QString vyPreference(const char *key)
{
    QString value;
    VYFilePreference::instance()->read(QLatin1String(key), value);
    return value;
}

QByteArray vyReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
