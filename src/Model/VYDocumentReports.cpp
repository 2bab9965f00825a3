/*
 * Forwards error messages to the event report, with isNew dropping texts this object has already
 * passed on.
 */
#include "Model/VYDocumentReports.h"

#include "Report/VYEventReport.h"

void VYDocumentReports::reportSelfError(const QByteArray &message)
{
    if (isNew(message))
        VYEventReport::reportSelfErrorMessage(message.constData(), -1);
}

void VYDocumentReports::reportServerError(const QByteArray &message)
{
    if (isNew(message))
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
}

bool VYDocumentReports::isNew(const QByteArray &message)
{
    // Both kinds of report share this set, so a text sent as one kind is suppressed as the other.
    if (m_sent.contains(message))
        return false;
    m_sent.insert(message);
    return true;
}
