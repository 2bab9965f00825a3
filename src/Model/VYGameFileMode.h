#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One file of the remote game list: its path below the install folder, its hashes,
// its size and the bytes of it already present. Created on the heap; exactly one
// owner at a time (a queue, the installed history, or the thread that took it).
class VYGameFileMode
{
public:
    // Fills the fields from one list entry; a missing "dest", "md5" or "size" is
    // reported and leaves that field as it was. The list's spelling of dest
    // (VYGameFileListFilter::kListedDestKey) is taken only when it names the same file.
    void fromMap(const QVariantMap &entry);

    // dest as the file list spells it: the name the CDN knows the file by.
    QString addressDest() const { return listedDest.isEmpty() ? dest : listedDest; }
    // The download address: cdnAddress of the chosen CDN's base address and addressDest.
    // Empty while no CDN is chosen (reported) or without dest.
    QString getCdnUrl() const;
    // True when the copy in the download cache is complete and its MD5 is right
    // (doneSize is then size). A missing copy sets doneSize to 0.
    bool checkCacheFile();
    // Deletes the copy in the download cache and sets doneSize to 0. False when
    // there was no copy or it is still there. A copy behind a linked folder is
    // neither checked nor deleted.
    bool deleteCacheFile();

    // The address of dest below a CDN's base address: base followed by dest as
    // spelled, its "/" kept (also leading or doubled ones) and each piece between them
    // percent-encoded ("#", "?" and "%" are part of a file name, not of the address).
    // A "/" is put between the two only when neither has one there.
    static QString cdnAddress(const QString &base, const QString &dest);

    // A list number as a 64-bit integer; 0 for a value outside that range.
    static qint64 toInt64(const QVariant &value);

    // The plain relative path below the install folder and the download cache.
    QString dest;
    // The list's own spelling of dest ("/Data/a.pak", "Data//a.pak"); empty when it
    // is dest itself.
    QString listedDest;
    QString md5;
    QString sampleHash;
    qint64 size = 0;
    qint64 doneSize = 0;

private:
    bool cacheCopyPath(QString *path) const;
};
