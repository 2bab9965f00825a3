#include "File/VYIniFormat.h"

#include <QByteArrayList>

namespace {
const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isValueBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of c as a digit of base 8 or 16; -1 when it is none.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '7')
        return c - '0';
    if (base == 8)
        return -1;
    if (c == '8' || c == '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a one-letter escape ("\n", "\"") stands for; 0 when c starts no such escape.
char simpleEscape(char c)
{
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return c;
    default:
        return 0;
    }
}

struct Line
{
    int start = 0;
    int length = 0;
    int equals = -1; // the first "=" outside quotes, or -1
};

// The next line of text from position: blanks before it and ";" comment lines are
// skipped; it ends at a line break or a ";" outside quotes, and goes on over a line
// break that is quoted or escaped with "\". False at the end of the text.
bool nextLine(const QByteArray &text, int &position, Line &line)
{
    const int size = text.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = position;
    while (line.start < size && isLineBlank(text.at(line.start)))
        ++line.start;
    int i = line.start;
    while (i < size) {
        while (i < size && !isLineSpecial(text.at(i)))
            ++i;
        if (i == size)
            break;
        const char c = text.at(i++);
        if (c == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = text.at(i++);
                if (i < size) {
                    const char next = text.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // ";" starts a comment line
            while (i < size && text.at(i) != '\n' && text.at(i) != '\r')
                ++i;
            while (i < size && isLineBlank(text.at(i)))
                ++i;
            line.start = i;
        } else if (!inQuotes) { // ";" ends the line
            --i;
            break;
        }
    }
    position = i;
    line.length = i - line.start;
    return line.length > 0;
}

// A key or section name as written ("b\c", "%E9", "%U4E2D") in its plain form.
QString unescapedKey(const QByteArray &key)
{
    QString result;
    int i = 0;
    while (i < key.size()) {
        const char c = key.at(i);
        if (c == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == key.size() - 1) {
            result += QLatin1Char(c);
            ++i;
            continue;
        }
        const bool wide = key.at(i + 1) == 'U';
        const int digitsAt = wide ? i + 2 : i + 1;
        const int digits = wide ? 4 : 2;
        bool ok = false;
        const ushort code = digitsAt + digits <= key.size() ? key.mid(digitsAt, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = digitsAt + digits;
    }
    return result;
}

QByteArray escapedKey(const QString &key)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    for (const QChar character : key) {
        const ushort c = character.unicode();
        if (c == '/') {
            result += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == '.') {
            result += char(c);
        } else if (c <= 0xFF) {
            result += '%';
            result += hexDigits[c >> 4];
            result += hexDigits[c & 0xF];
        } else {
            result += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += hexDigits[(c >> shift) & 0xF];
        }
    }
    return result;
}

// The prefix ("" or "name/") that the section line gives the keys below it.
QString sectionPrefix(const QByteArray &text, const Line &line)
{
    const int lineEnd = line.start + line.length;
    int end = line.start + 1;
    while (end < lineEnd && text.at(end) != ']')
        ++end;
    const QByteArray name = text.mid(line.start + 1, end - line.start - 1).trimmed();
    if (qstricmp(name.constData(), "general") == 0)
        return QString();
    if (qstricmp(name.constData(), "%general") == 0)
        return QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
    return unescapedKey(name) + QLatin1Char('/');
}

void chopTrailingBlanks(QString &text, int limit)
{
    int end = text.size();
    while (end > limit && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    text.truncate(end);
}

// Reads the escape that follows a "\" (raw at i) into text; one cut short by the end
// of the value gives what it has.
void readEscape(const QByteArray &raw, int &i, QString &text)
{
    const int size = raw.size();
    if (i >= size)
        return;
    const char escape = raw.at(i++);
    if (const char plain = simpleEscape(escape)) {
        text += QLatin1Char(plain);
        return;
    }
    const bool hex = escape == 'x';
    if (hex && i >= size)
        return;
    if ((hex && digitValue(raw.at(i), 16) >= 0) || digitValue(escape, 8) >= 0) {
        const int base = hex ? 16 : 8;
        uint code = hex ? 0 : uint(escape - '0');
        for (int digit; i < size && (digit = digitValue(raw.at(i), base)) >= 0; ++i)
            code = code * uint(base) + uint(digit);
        text += QChar(ushort(code & 0xFFFF));
        return;
    }
    if ((escape == '\n' || escape == '\r') && i < size) {
        const char next = raw.at(i);
        if ((next == '\n' || next == '\r') && next != escape)
            ++i;
    }
    // any other escaped character is dropped
}

// A value as written after the "=" as QSettings reads it: escapes resolved, quotes
// taken off, blanks around it dropped; one stored string, or the items of a list (two
// or more) when an unquoted "," made it one.
QStringList storedValues(const QByteArray &raw, bool utf8)
{
    const int size = raw.size();
    QStringList items;
    QString text;
    bool inQuotes = false;
    bool quoted = false;
    int chopLimit = 0;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < size && isValueBlank(raw.at(i)))
            ++i;
        chopLimit = text.size();
    };
    const auto endItem = [&] {
        if (!quoted)
            chopTrailingBlanks(text, chopLimit);
        items += text;
        text.clear();
        quoted = false;
    };
    skipBlanks();
    while (i < size) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            readEscape(raw, i, text);
            // What an escape gave is kept, also blanks.
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ',' && !inQuotes) {
            endItem();
            ++i;
            skipBlanks();
        } else {
            int end = i + 1;
            while (end < size && raw.at(end) != '\\' && raw.at(end) != '"' && raw.at(end) != ',')
                ++end;
            text += utf8 ? QString::fromUtf8(raw.constData() + i, end - i)
                         : QString::fromLatin1(raw.constData() + i, end - i);
            i = end;
        }
    }
    endItem();
    return items;
}

// The text a stored value stands for: "@@" starts a text that began with "@";
// "@String(...)" and "@ByteArray(...)" hold text, the other "@Type(...)" forms values
// of other types, which read as no text.
QString textOfStoredValue(const QString &stored)
{
    if (!stored.startsWith(QLatin1Char('@')))
        return stored;
    if (stored.endsWith(QLatin1Char(')'))) {
        if (stored.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(stored.mid(11, stored.size() - 12).toLatin1().constData());
        if (stored.startsWith(QLatin1String("@String(")))
            return stored.mid(8, stored.size() - 9);
        for (const char *typed : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
            if (stored.startsWith(QLatin1String(typed)))
                return QString();
        }
        if (stored == QLatin1String("@Invalid()"))
            return QString();
    }
    if (stored.startsWith(QLatin1String("@@")))
        return stored.mid(1);
    return stored;
}

// Text as a stored value: see textOfStoredValue.
QString storedValueOfText(const QString &text)
{
    if (text.contains(QChar::Null))
        return QLatin1String("@String(") + text + QLatin1Char(')');
    if (text.startsWith(QLatin1Char('@')))
        return QLatin1Char('@') + text;
    return text;
}

// A stored value as written after the "=": control and non-ASCII characters escaped
// ("\n", "\x4e2d"), quoted when it holds ";", "," or "=" or has a blank at either end.
QByteArray escapedValue(const QString &stored)
{
    QByteArray result;
    bool needsQuotes = false;
    // After "\x..." or "\0" a hexadecimal digit would continue the escape: it is escaped too.
    bool escapeHexDigit = false;
    for (const QChar character : stored) {
        const ushort c = character.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(c)) {
            result += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        if (c == 0) {
            result += "\\0";
            escapeHexDigit = true;
        } else if (c == '"' || c == '\\') {
            result += '\\';
            result += char(c);
        } else if (c == '\a' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v') {
            result += '\\';
            result += "abtnvfr"[c - '\a']; // the codes 7 to 13, in order
        } else if (c <= 0x1F || c >= 0x7F) {
            result += "\\x" + QByteArray::number(c, 16);
            escapeHexDigit = true;
        } else {
            result += char(c);
        }
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

// Stored values as written after the "=": a list as its items joined by ", ".
QByteArray escapedValues(const QStringList &stored)
{
    QByteArrayList items;
    for (const QString &item : stored)
        items += escapedValue(item);
    return items.join(QByteArrayLiteral(", "));
}

QByteArray sectionLine(const QString &section)
{
    const QByteArray name = escapedKey(section);
    if (name.isEmpty())
        return "[General]\n";
    if (qstricmp(name.constData(), "general") == 0)
        return "[%General]\n";
    return '[' + name + "]\n";
}
}

VYIniFormat::VYIniFormat(const QByteArray &text)
{
    parse(text);
}

void VYIniFormat::parse(const QByteArray &text)
{
    int position = 0;
    if (text.startsWith(kByteOrderMark)) {
        m_utf8 = true;
        position = 3;
    }
    QString section;
    Line line;
    while (nextLine(text, position, line)) {
        if (text.at(line.start) == '[') {
            section = sectionPrefix(text, line);
            continue;
        }
        if (line.equals < 0)
            continue;
        int keyEnd = line.equals;
        while (keyEnd > line.start && isValueBlank(text.at(keyEnd - 1)))
            --keyEnd;
        const QString key = section + unescapedKey(text.mid(line.start, keyEnd - line.start));
        const QByteArray rawValue = text.mid(line.equals + 1, line.start + line.length - line.equals - 1);
        // A key met again takes the later value.
        m_storedValues.insert(key, storedValues(rawValue, m_utf8));
    }
}

QString VYIniFormat::value(const QString &key) const
{
    const auto found = m_storedValues.constFind(key);
    if (found == m_storedValues.constEnd() || found->size() != 1)
        return QString();
    return textOfStoredValue(found->first());
}

void VYIniFormat::setValue(const QString &key, const QString &value)
{
    m_storedValues.insert(key, {storedValueOfText(value)});
}

// A key read under an empty section name ("[]", or a key name after a leading "\\"),
// which QSettings cannot read by name, is written as the [General] key without its "/".
// Where that key exists too, the one that can be read keeps the line (QSettings keeps
// whichever sorts last).
bool VYIniFormat::isHiddenTwin(const QString &key) const
{
    return key.startsWith(QLatin1Char('/')) && m_storedValues.contains(key.mid(1));
}

QByteArray VYIniFormat::toText() const
{
    // Each section's lines, by name.
    QMap<QString, QMap<QString, QByteArray>> sections;
    for (auto entry = m_storedValues.constBegin(); entry != m_storedValues.constEnd(); ++entry) {
        if (isHiddenTwin(entry.key()))
            continue;
        const int slash = entry.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : entry.key().left(slash);
        const QString name = entry.key().mid(slash + 1);
        sections[section][name] = escapedKey(name) + '=' + escapedValues(entry.value()) + '\n';
    }
    QByteArray text = m_utf8 ? QByteArray(kByteOrderMark) : QByteArray();
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (section != sections.constBegin())
            text += '\n';
        text += sectionLine(section.key());
        for (const QByteArray &line : section.value())
            text += line;
    }
    return text;
}
