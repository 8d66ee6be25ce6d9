#pragma once
// The worker threads of the local maintenance methods: detached, counted,
// so that the module's release can wait until the last one has ended.
#include <functional>

// Starts f on a detached thread; false when no thread could be made.
bool StartOrderWorker(std::function<void()> f);
// Waits until no worker runs.
void WaitOrderWorkers();
