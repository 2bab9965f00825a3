#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives for tests, written byte by byte so that a test decides what the headers
// claim: deflated or stored entries, any claimed size or CRC, sizes given only after
// the body, links, bodies of zeros of any size (GiB too: their sizes then go into
// zip64 fields) that deflate to a thousandth of it, made without holding them, runs of
// empty deflate blocks, and entries whose data overlap.
class VYTestZip
{
public:
    struct Entry
    {
        QString name;
        QByteArray data;
        qint64 zeroBytes = 0;    // not 0: the body is this many zero bytes in place of data
                                 // (stored: at most 2 GiB)
        qint64 claimedSize = -1; // the size the headers claim; -1: the true one
        bool sizeAtEnd = false;  // the local header claims nothing; a data descriptor follows the body
        bool wrongCrc = false;   // the headers claim another CRC
        bool symLink = false;    // a link (Unix mode in the central directory) to the text in data
        bool stored = false;     // not compressed
        qint64 emptyBlockBytes = 0; // deflated: the body starts with about this many bytes of
                                    // empty blocks, which inflate to nothing
    };

    static Entry file(const QString &name, const QByteArray &data);
    // "slogan.png" and home_1.jpg .. home_<frames>.jpg, each with content naming it and
    // tag, each name after prefix.
    static QList<Entry> animation(int frames, const QByteArray &tag = QByteArray(), const QString &prefix = QString());
    static QByteArray archive(const QList<Entry> &entries);
    // Entries (only their names and whether each is a link count) whose data all run through one
    // region of about emptyBlockBytes of empty deflate blocks: each entry's body quotes
    // the local headers after it (in stored blocks), then the region. Each entry on its
    // own is sound (its headers claim its true sizes and CRC); reading them all reads
    // the region once each.
    static QByteArray overlapping(const QList<Entry> &entries, qint64 emptyBlockBytes);
};
