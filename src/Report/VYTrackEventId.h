/*
 * Ties each tracking event's number to the text sent with it. Code that reports an event passes an
 * enumerator as a plain int and gets the text from name(), which searches kTable. The enum and the
 * table are separate lists, so a new event needs an entry in both.
 */
#pragma once

#include <QString>

// Every tracking event the launcher sends: its fixed id and its fixed name.
struct VYTrackEventId
{
    // Unscoped with int beneath, so an enumerator converts by itself to the int that VYTrackData
    // and name() take. The values are written out because the numbering has gaps (10013, 10032 to
    // 10037, 10050 and 10056); counting on from the previous enumerator would give wrong ids after
    // each gap.
    enum Id : int {
        StarterInitBegin = 10006,
        StarterInitEnd = 10007,
        StarterInitFail = 10008,
        StarterUpdate = 10009,
        StarterUpdateClose = 10010,
        StarterUpdateOut = 10011,
        StarterUpdateBegin = 10012,
        StarterUpdateFail = 10014,
        StarterUpdateEnd = 10015,
        StarterUpdateReopen = 10016,
        StarterGameOpenBegin = 10017,
        StarterGameOpenFail = 10018,
        StarterGameOpenSucc = 10019,
        StarterGameDownBegin = 10020,
        StarterGameDownCancel = 10021,
        StarterGameDownSuspend = 10022,
        StarterGameDownRebegin = 10023,
        StarterGameDownChangeCdn = 10024,
        // Not the same event as StarterGameDownSuccess (10027): the two have their own ids and
        // names, so they cannot be swapped.
        StarterGameDownSucc = 10025,
        StarterGameDownFail = 10026,
        StarterGameDownSuccess = 10027,
        StarterGameUpdateBegin = 10028,
        StarterGameUpdateChangeCdn = 10029,
        StarterGameUpdateSucc = 10030,
        StarterGameUpdateFail = 10031,
        StarterShowUiBegin = 10038,
        StarterShowUiEnd = 10039,
        ConnectCdnTimeout = 10040,
        MediaClick = 10041,
        CrashSwitch = 10042,
        StarterExit = 10043,
        StarterFix = 10044,
        StarterFixConfirm = 10045,
        StarterFixCancel = 10046,
        StarterFixScan = 10047,
        StarterFixScanSucc = 10048,
        StarterFixScanCancel = 10049,
        StarterFixDownBegin = 10051,
        StarterFixDownCancel = 10052,
        StarterFixDownPause = 10053,
        StarterFixDownContinue = 10054,
        StarterFixDownSucc = 10055,
        StarterMoveFail = 10057,
        StarterGameUpdateScanBegin = 10058,
        StarterGameUpdateScanSucc = 10059,
        // VYEventReport sends these two, for the launcher's own failures and for bad server data.
        ExeError = 90001,
        ServerError = 90002,
    };

    // The name points at a string literal, which lives as long as the program, so entries need no
    // cleanup and the table can be built at compile time.
    struct Entry
    {
        int id;
        const char *name;
    };

    // Holds one row for each enumerator above. The names go out exactly as spelled here, mixed
    // case included ("starter_game_down_changeCDN"), so respelling one changes what the receiver
    // gets. Row order has no effect on the result, as the search compares ids.
    static constexpr Entry kTable[] = {
        {StarterInitBegin, "starter_init_begin"},
        {StarterInitEnd, "starter_init_end"},
        {StarterInitFail, "starter_init_fail"},
        {StarterUpdate, "starter_update"},
        {StarterUpdateClose, "starter_update_close"},
        {StarterUpdateOut, "starter_update_out"},
        {StarterUpdateBegin, "starter_update_begin"},
        {StarterUpdateFail, "starter_update_fail"},
        {StarterUpdateEnd, "starter_update_end"},
        {StarterUpdateReopen, "starter_update_reopen"},
        {StarterGameOpenBegin, "starter_game_open_begin"},
        {StarterGameOpenFail, "starter_game_open_fail"},
        {StarterGameOpenSucc, "starter_game_open_succ"},
        {StarterGameDownBegin, "starter_game_down_begin"},
        {StarterGameDownCancel, "starter_game_down_cancel"},
        {StarterGameDownSuspend, "starter_game_down_suspend"},
        {StarterGameDownRebegin, "starter_game_down_rebegin"},
        {StarterGameDownChangeCdn, "starter_game_down_changeCDN"},
        {StarterGameDownSucc, "starter_game_down_succ"},
        {StarterGameDownFail, "starter_game_down_fail"},
        {StarterGameDownSuccess, "starter_game_down_success"},
        {StarterGameUpdateBegin, "starter_game_update_begin"},
        {StarterGameUpdateChangeCdn, "starter_game_update_changeCDN"},
        {StarterGameUpdateSucc, "starter_game_update_succ"},
        {StarterGameUpdateFail, "starter_game_update_fail"},
        {StarterShowUiBegin, "starter_showUI_begin"},
        {StarterShowUiEnd, "starter_showUI_end"},
        {ConnectCdnTimeout, "connect_cdn_timeout"},
        {MediaClick, "media_click"},
        {CrashSwitch, "crash_switch"},
        {StarterExit, "starter_exit"},
        {StarterFix, "starter_fix"},
        {StarterFixConfirm, "starter_fix_comfirm"},
        {StarterFixCancel, "starter_fix_cancel"},
        {StarterFixScan, "starter_fix_scan"},
        {StarterFixScanSucc, "starter_fix_scan_succ"},
        {StarterFixScanCancel, "starter_fix_scan_cancle"},
        {StarterFixDownBegin, "starter_fix_down_begin"},
        {StarterFixDownCancel, "starter_fix_down_cancel"},
        {StarterFixDownPause, "starter_fix_down_pause"},
        {StarterFixDownContinue, "starter_fix_down_continue"},
        {StarterFixDownSucc, "starter_fix_down_succ"},
        {StarterMoveFail, "starter_move_fail"},
        {StarterGameUpdateScanBegin, "starter_game_update_scan_begin"},
        {StarterGameUpdateScanSucc, "starter_game_update_scan_succ"},
        {ExeError, "exe_error"},
        {ServerError, "server_error"},
    };

    // The event's name; empty for an id that is not in the table.
    static QString name(int id)
    {
        // A linear search, short enough for a call per record: 10006 matches the first row, while
        // 90002 is found in the last.
        for (const Entry &entry : kTable) {
            if (entry.id == id)
                return QString::fromLatin1(entry.name);
        }
        // Reached for an id without a row, such as 10013. VYEventReport passes the result on
        // unchecked, so such a record would still go out, with an empty event_name.
        return QString();
    }
};
