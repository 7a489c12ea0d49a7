// Windows only: the window tests' own registry. HKEY_CURRENT_USER is redirected, for the test
// process alone, to a hive in a temporary file, so that the settings Qt and the program keep
// there (Qt's file dialog keeps its history under QtProject) never reach the user's.
#pragma once

// Redirects HKEY_CURRENT_USER for the rest of the process; the hive's file goes when the
// process ends. False when the system cannot redirect it (wine cannot).
bool UsePrivateRegistry();
// True when HKEY_CURRENT_USER is the private hive and holds that key (a path below it).
bool PrivateRegistryHasKey(const wchar_t* name);
// Wine runs the tests in a registry of the build's own (its prefix), never the user's.
bool RunningUnderWine();
