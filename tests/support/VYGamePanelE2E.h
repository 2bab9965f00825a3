#pragma once

#include <QString>

class QWidget;
class VYDownHomeWidget;
class VYModalAnswerer;

// What the end-to-end tests of the game panel on the real main window share.

// Plenty of free space, English as the system language, a 1 s CDN trial, short
// progress and retry waits, and a demo game that closes after 2 s.
void vyShortenGamePanelWaits();
// Queues the folder picker's answer: the folder (which exists) chosen and accepted.
void vyAnswerFolderPicker(VYModalAnswerer &answerer, const QString &folder);
// The start page shows its enabled game button and no download or scan runs.
bool vyStartPageReady(const VYDownHomeWidget *panel);
// After the game started: the main window leaves (to the tray, or minimised on a
// desktop without one, such as Xvfb) and comes back once the game has gone. False
// when either does not happen in time.
bool vyWindowAwayWhileGameRuns(QWidget *home);
