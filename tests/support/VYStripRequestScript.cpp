/*
 * Takes the place of the document fetch's requester with a static callback, which finds the live
 * script through a global pointer. Each request is recorded first and answered later from the
 * application's event loop, so a test must let that loop run to see a reply.
 */
#include "support/VYStripRequestScript.h"

#include "Widget/VYStripDocumentFetch.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
VYStripRequestScript *g_script = nullptr;
}

VYStripRequestScript::VYStripRequestScript(int failures, const QString &body)
    : m_failures(failures)
    , m_body(body)
{
    m_clock.start();
    g_script = this;
    VYStripDocumentFetch::setRequester(&VYStripRequestScript::answer);
}

VYStripRequestScript::~VYStripRequestScript()
{
    // The requester goes first, so it is no longer set when the pointer is cleared.
    VYStripDocumentFetch::setRequester(nullptr);
    g_script = nullptr;
}

void VYStripRequestScript::answer(const QString &url, const std::function<void(int, const QString &)> &reply)
{
    VYStripRequestScript *script = g_script;
    if (!script)
        return;
    script->m_calls.append({url, script->m_clock.elapsed()});
    if (script->onCall)
        script->onCall();
    // The present request is already in the list: with 2 failures, requests 1 and 2 fail and the
    // third is served.
    const bool fails = script->m_calls.size() <= script->m_failures;
    // Copied because the script may be gone by the time the timer fires.
    const QString body = script->m_body;
    // A reply comes later, as the request thread's would.
    QTimer::singleShot(0, QCoreApplication::instance(), [reply, fails, body] {
        reply(fails ? 1 : 0, fails ? QString() : body);
    });
}
