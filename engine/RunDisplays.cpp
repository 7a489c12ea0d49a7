#include "RunDisplays.h"

namespace {
ApplicationHost* currentApplication = nullptr;
}

ApplicationHost* Application() {
    return currentApplication;
}

void SetApplication(ApplicationHost* application) {
    currentApplication = application;
}
