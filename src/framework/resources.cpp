/*
 * Loads strings and icons by number from the module that Application names as the resource holder.
 */
#include "framework/resources.h"

#include "framework/app.h"

namespace fw {

std::wstring LoadStr(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero length the call hands out the resource text itself.
    const int len = ::LoadStringW(Application::ResourceInstance(), id,
                                  reinterpret_cast<wchar_t*>(&text), 0);
    // The resource text carries no promised terminator, so the copy goes by the returned length.
    if (len > 0 && text) return std::wstring(text, static_cast<size_t>(len));
    return {};
}

// LR_SHARED leaves the icon owned by the system, so callers must not destroy it.
HICON LoadIconResource(UINT id, bool small) {
    const int cx = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    const int cy = ::GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    return static_cast<HICON>(::LoadImageW(Application::ResourceInstance(), MAKEINTRESOURCEW(id),
                                           IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace fw
