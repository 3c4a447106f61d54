// The icons of one image list, each drawn once into a picture kept selected in
// one memory DC and from then on laid over the target with an alpha blend.
// Under Wine every ImageList_Draw costs 0.1 to 0.3 ms (temporary DCs and
// bitmaps, and every bitmap selection is a round trip to the server), the
// blend from the copy a few microseconds; a list of 20 rows draws 20 icons per
// paint. Only for an image list whose pictures never change at an index: the
// shell's system image list only ever grows.
#pragma once

#include "framework/handles.h"

#include <commctrl.h>

#include <cstdint>
#include <unordered_map>

class CIconCache {
public:
    CIconCache() = default;
    ~CIconCache() { Reset(nullptr); }
    CIconCache(const CIconCache&) = delete;
    CIconCache& operator=(const CIconCache&) = delete;

    // As ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT).
    void Draw(HIMAGELIST list, int index, HDC dc, int x, int y);

private:
    static constexpr int kColumns = 16;
    // The cell of `index` in the picture, made on first use; -1 if it cannot be.
    int CellOf(int index);
    bool Grow(int rows);
    void Reset(HIMAGELIST list);

    HIMAGELIST list_ = nullptr;
    int iconWidth_ = 0, iconHeight_ = 0;
    std::unordered_map<int, int> cells_;
    fw::UniqueMemoryDc dc_;
    fw::UniqueBitmap picture_;
    HGDIOBJ original_ = nullptr;
    uint32_t* bits_ = nullptr;
    int rows_ = 0;
};
