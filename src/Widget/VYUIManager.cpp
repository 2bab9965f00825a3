/*
 * Switches the game panel's page by walking from the registered main window down to the panel, and
 * records shared state codes in atomics.
 */
#include "Widget/VYUIManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/VYHomeMainWidget.h"
#include "Widget/Home/VYHomeWidget.h"

VYUIManager *VYUIManager::instance()
{
    return VYSingleton<VYUIManager>::instance();
}

void VYUIManager::showPage(int page)
{
    VYHomeWidget *home = homeWidget();
    if (!home)
        return;
    VYHomeMainWidget *mainColumn = home->getHomeMainWidget();
    if (!mainColumn)
        return;
    VYDownHomeWidget *panel = mainColumn->getDownHomeWidget();
    if (!panel)
        return;
    // Reached only when the whole chain exists; otherwise the recorded page keeps its old value.
    panel->showPage(page);
    m_homeUIStatus.store(page, std::memory_order_relaxed);
}

void VYUIManager::setGameCheckStatusFrom(int from)
{
    m_checkFrom.store(from, std::memory_order_relaxed);
    VY_LOG_I("eCheckFrom:%d", from);
}
