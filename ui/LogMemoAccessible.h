// What screen readers see of the log memo: a list whose items are the log's lines, each with
// its text as its name, made only when a reader asks for it (a log may hold millions of
// lines). Qt's own interfaces do not know the log's view, and left it a nameless filler.
#pragma once

// Makes Qt's accessibility answer for every log memo with the list; once is enough.
void InstallLogMemoAccessibility();
