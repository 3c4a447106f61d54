/*
 * Runs work on a detached thread: nothing joins it, so work must keep alive whatever it uses.
 */
#include "framework/worker.h"

#include "framework/window.h"

#include <thread>

namespace fw {

void StartWorker(std::function<void()> work) {
    std::thread([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            Fatal();
        }
    }).detach();
}

}  // namespace fw
