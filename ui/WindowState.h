// What the window remembers from one start to the next: both pattern memos, the escapes box,
// the two file names and the file dialogs' folder. Nothing stored yet (the first start)
// leaves the window as designed.
#pragma once

class QSettings;
class TForm1;

void RestoreWindowState(TForm1& window, QSettings& settings);
void SaveWindowState(const TForm1& window, QSettings& settings);
