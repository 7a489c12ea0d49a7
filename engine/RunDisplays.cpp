/*
 * Keeps one application pointer for the whole process, null until set and not owned here, and
 * swaps a host's hand-over callback.
 */
#include "RunDisplays.h"

#include <utility>

namespace {
ApplicationHost* currentApplication = nullptr;
}

ApplicationHost* Application() {
    return currentApplication;
}

void SetApplication(ApplicationHost* application) {
    currentApplication = application;
}

std::function<void()> ApplicationHost::SetHandOver(std::function<void()> newHandOver) {
    return std::exchange(handOver, std::move(newHandOver));
}
