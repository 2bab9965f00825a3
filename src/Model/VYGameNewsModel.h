#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

class VYDocumentReports;

// One article of the news document: its title, the month and day of its start time,
// its id (the last piece of its page address) and its category.
class VYGameNewsModel : public QObject
{
    Q_OBJECT
public:
    // Reads an article element, reporting each missing key (once per document when
    // the reports of the document are given). A null map reads nothing.
    explicit VYGameNewsModel(const QVariantMap *map, VYDocumentReports *reports = nullptr);

    // "2024-05-17 10:00:00" gives "05-17"; a text without "-" before a blank leaves
    // the date as it is, and an empty text changes nothing.
    void setStartTime(const QString &startTime);

    QString articleTitle;
    QString dateText;
    int articleId = 0;
    int articleType = 0;
};

Q_DECLARE_METATYPE(VYGameNewsModel *)
