#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

// Small file helpers for tests.
// Writes bytes to path, making its folders; false when it cannot.
bool vyWriteTestFile(const QString &path, const QByteArray &bytes = QByteArray("x"));
// The file's bytes; empty when it cannot be read.
QByteArray vyReadTestFile(const QString &path);
// Every entry of folder (hidden ones too, links not followed), sorted by name.
QStringList vyEntryNames(const QString &folder);
// A PNG picture of that size in one colour.
QByteArray vyPngBytes(const QSize &size, QRgb colour);
