// Worker threads. A worker never touches a window except by posting or
// sending messages; what it shares with the window thread is either handed
// over in a message or guarded by its owner's lock.
#pragma once

#include <functional>

namespace fw {

// Starts `work` on a new thread. An exception escaping it ends the program
// through the fatal handler, as on the window thread.
void StartWorker(std::function<void()> work);

}  // namespace fw
