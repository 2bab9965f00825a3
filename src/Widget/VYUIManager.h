#pragma once

#include <atomic>

class VYHomeWidget;

// VYHomeUIStatus: the game panel's page.
enum VYHomeUIStatus { VYPageChooseFolder = 0, VYPageStartUpdate = 1, VYPageStartGame = 2, VYPageDownload = 3, VYPageCheck = 4 };
// VYGameStatus: what the game installation is doing.
enum VYGameStatus { VYGameIdle = 0, VYGameMoving = 1, VYGameDownloading = 2, VYGameChecking = 3, VYGameRepairing = 4 };
// VYCheckFrom: why a scan runs.
enum VYCheckFrom { VYCheckNewFolder = 0, VYCheckExistingFolder = 1, VYCheckRepair = 2, VYCheckUpdate = 3 };

// The page, activity and scan origin shared by the main window, the game panel and
// the game installation services. The codes are read and written from several
// threads, each as one indivisible value.
class VYUIManager
{
public:
    static VYUIManager *instance();

    void setCurrentPage(int page) { m_homeUIStatus.store(page, std::memory_order_relaxed); }
    // Switches the game panel of the registered main window (GUI thread only).
    void showPage(int page);
    int currentPage() const { return m_homeUIStatus.load(std::memory_order_relaxed); }

    void setGameStatus(int status) { m_gameStatus.store(status, std::memory_order_relaxed); }
    int gameStatus() const { return m_gameStatus.load(std::memory_order_relaxed); }

    void setGameCheckStatusFrom(int from);
    int gameCheckStatusFrom() const { return m_checkFrom.load(std::memory_order_relaxed); }

    void setHomeWidget(VYHomeWidget *widget) { m_homeWidget.store(widget, std::memory_order_release); }
    VYHomeWidget *homeWidget() const { return m_homeWidget.load(std::memory_order_acquire); }

private:
    template <typename> friend class VYSingleton;
    VYUIManager() = default;

    std::atomic<int> m_homeUIStatus{0};
    std::atomic<int> m_gameStatus{0};
    std::atomic<VYHomeWidget *> m_homeWidget{nullptr};
    std::atomic<int> m_checkFrom{0};
};
