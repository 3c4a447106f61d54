// The compact task list: one row per process that owns a visible window,
// shown instead of the tabs in compact mode.
#pragma once

#include "framework/controls.h"

class CTaskList : public fw::ListViewCtrl {
public:
    int hotRow = -1;
};
