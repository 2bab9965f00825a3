#pragma once

#include <QList>
#include <QString>

// What another program, a restore tool or a broken copy can leave in the place of a
// file the launcher keeps: a FIFO (a read of it would wait for a writer for ever), a
// link to an endless device, a regular file past the size its kind allows, or a link to
// itself (a loop no open gets through).
class VYHostileFile
{
public:
    enum Kind { Fifo, LinkToZero, LinkToRandom, Oversized, LinkLoop };

    // Replaces whatever holds path (a file or a link; folders are made) with kind.
    // oversizeBytes is the size of the Oversized file: content (a record that would be
    // read as valid) padded with spaces to that size, or without content a sparse file.
    static bool place(const QString &path, Kind kind, qint64 oversizeBytes = 0,
                      const QByteArray &content = QByteArray());
    static const char *name(Kind kind);
    // Whether path still holds the kind placed there (a FIFO, a link, a file of that size).
    static bool stillThere(const QString &path, Kind kind);

    // Every kind but LinkLoop, for the rows of a data-driven test.
    static QList<Kind> kinds();
    // Every kind.
    static QList<Kind> allKinds();
};
