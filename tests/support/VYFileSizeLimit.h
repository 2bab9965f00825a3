#pragma once

#include <QtGlobal>

// Stands in for a full disk while alive: no file of this process may grow past
// maxBytes (SIGXFSZ is ignored, so a write just comes up short).
class VYFileSizeLimit
{
public:
    explicit VYFileSizeLimit(qint64 maxBytes);
    ~VYFileSizeLimit();
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    quint64 m_savedLimit = 0;
    void (*m_savedHandler)(int) = nullptr;
};
