#pragma once

#include <QByteArray>
#include <QString>

// Start at login: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<name>.desktop,
// that runs one executable without arguments. Reading and writing the file is left
// to the caller.
class VYPlatformAutostart
{
public:
    // The entry's path for the application name; empty when there is no config folder
    // or the name cannot be a file name.
    static QString entryPath(const QString &applicationName);
    // The entry's text: the executable's path quoted in "Exec=". Empty when the name or
    // the path holds a control character, which an entry cannot carry.
    static QByteArray entryText(const QString &applicationName, const QString &executablePath);
    // The "Exec=" value of the [Desktop Entry] group as written; empty when there is none.
    static QString execValue(const QByteArray &entryText);

    // The path quoted as an "Exec=" argument, escaped for a desktop-entry string value.
    static QString quotedExecArgument(const QString &executablePath);

private:
    static bool hasControlCharacter(const QString &text);
};
