#pragma once

#include <QString>
#include <QVariantList>

// Keeps of a remote file list only the entries the engine can queue, download and
// place, each in the one form every later step uses: dest in its plain relative form
// ("Data/a.pak", never "/Data/a.pak" or "Data//a.pak") and md5 in lower case. Every
// refused entry is reported once as bad server data. A dest the list spells otherwise
// keeps that spelling under kListedDestKey: the CDN knows the file by it.
class VYGameFileListFilter
{
public:
    // Held in memory only (storedForm drops it); a list's own value is replaced.
    static constexpr char kListedDestKey[] = "listedDest";

    // Largest accepted file size (1 PiB): a total of many such sizes stays far from
    // the 64-bit limit, and no game file comes near it.
    static constexpr qint64 kMaxFileSize = qint64(1) << 50;
    // Limits of the file system for one name and for a whole path, in UTF-8 bytes.
    static constexpr int kMaxNameBytes = 255;
    static constexpr int kMaxPathBytes = 4096;

    struct Result
    {
        int refused = 0;
        // True when an accepted entry was rewritten to its plain form.
        bool rewritten = false;
        // Sum of the accepted entries' sizes.
        qint64 totalSize = 0;
    };

    // Filters entries in place, keeping the order of the accepted ones.
    static Result filter(QVariantList &entries);

    // The accepted entries as the version record keeps them: without kListedDestKey.
    static QVariantList storedForm(const QVariantList &entries);

    // Sum of the entries' sizes, held at the largest qint64 instead of overflowing.
    static qint64 totalSize(const QVariantList &entries);

    // An exclusion prefix in the dests' plain form, a trailing "/" kept (it limits the
    // prefix to a folder); empty for a prefix that would match every file.
    static QString plainPrefix(const QString &prefix);

private:
    // Empty when the entry is accepted, else the text of its report.
    static QString refusal(QVariantMap &entry, bool &rewritten);
    static QString destRefusal(const QString &dest);
    static QString sizeRefusal(const QString &dest, const QVariant &size);
    static bool isDigestText(const QString &md5);
};
