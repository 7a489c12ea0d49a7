// What the window remembers from one start to the next: both pattern memos, the escapes and
// count-only boxes, the two file names, the file dialogs' folder and the window's place and
// size (restored inside the screen). Nothing stored yet (the first start) leaves the window as
// designed. Two windows on one file: each writes its whole state when it saves, so the last save
// wins; QSettings writes the file under a lock and replaces it whole, never half written.
#pragma once

class QSettings;
class TForm1;

void RestoreWindowState(TForm1& window, QSettings& settings);
void SaveWindowState(const TForm1& window, QSettings& settings);
// Saves it also where a desktop session may end without a close (a logout, a kill): when a
// run starts and when the window loses the focus. settings must outlive the window.
void SaveWindowStateOnTheWay(TForm1& window, QSettings& settings);
