/*
 * Builds and reads the text of a desktop entry and works out its path, without touching the file
 * itself. entryText() escapes the path through quotedExecArgument(), and execValue() gives that
 * escaped form back undecoded. To check an existing entry, compare its value with
 * quotedExecArgument() of the path, not with the plain path.
 */
#include "Platform/VYPlatformAutostart.h"

#include "Platform/VYPlatformPaths.h"

#include <QList>

namespace {
const char *const kEntryGroup = "[Desktop Entry]";
const char *const kExecKey = "Exec=";
}

QString VYPlatformAutostart::entryPath(const QString &applicationName)
{
    // A slash would lead into another folder, and a leading dot would give "..", or a hidden file.
    if (applicationName.isEmpty() || applicationName.startsWith(QLatin1Char('.'))
        || applicationName.contains(QLatin1Char('/')) || hasControlCharacter(applicationName))
        return QString();
    const QString configHome = VYPlatformPaths::configHomePath();
    if (configHome.isEmpty())
        return QString();
    return configHome + QStringLiteral("/autostart/") + applicationName + QStringLiteral(".desktop");
}

QByteArray VYPlatformAutostart::entryText(const QString &applicationName, const QString &executablePath)
{
    // A line break in either value would end its line and let the remainder be read as another
    // key.
    if (applicationName.isEmpty() || executablePath.isEmpty() || hasControlCharacter(applicationName)
        || hasControlCharacter(executablePath))
        return QByteArray();
    QString name = applicationName;
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    QString text = QLatin1String(kEntryGroup) + QLatin1Char('\n');
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    text += QLatin1String(kExecKey) + quotedExecArgument(executablePath) + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QString VYPlatformAutostart::quotedExecArgument(const QString &executablePath)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; "%" would start a field
    // code. The string value then needs each backslash doubled once more.
    QString quoted;
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // This pass must come after the loop, as it also doubles the backslashes added there. A "$"
    // becomes \$ and then \\$; one backslash becomes two and then four; "%" is just "%%".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString VYPlatformAutostart::execValue(const QByteArray &entryText)
{
    bool inEntryGroup = false;
    const QList<QByteArray> lines = entryText.split('\n');
    for (const QByteArray &rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as those of desktop actions, may have an "Exec=" of their own,
            // which must not be taken for the entry's.
            inEntryGroup = line == kEntryGroup;
            continue;
        }
        if (inEntryGroup && line.startsWith(kExecKey))
            return QString::fromUtf8(line.mid(int(qstrlen(kExecKey))));
    }
    return QString();
}

bool VYPlatformAutostart::hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}
