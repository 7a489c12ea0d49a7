// Process-wide signal set-up shared by every program of the project.
#pragma once

// A file-size limit (ulimit -f) must turn into a write error the engine reports, not a
// SIGXFSZ that kills the process halfway through a file. Call once at start-up.
void IgnoreFileSizeLimitSignal();
