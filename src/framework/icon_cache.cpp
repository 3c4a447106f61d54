/*
 * Draw works on one image list at a time: another list makes Reset drop the picture and every cell
 * number. CellOf looks an index up or, the first time, draws the icon twice off screen, recovers
 * its premultiplied pixels and copies them into the next free cell, with Grow making room. When no
 * cell can be had or the blend fails, Draw falls back to the image list itself.
 */
#include "framework/icon_cache.h"

#include "framework/icon_pixels.h"

#include <cstring>
#include <vector>

void CIconCache::Reset(HIMAGELIST list) {
    // The DC gets its first bitmap back before picture_ is released, since GDI does not delete a
    // bitmap that is still selected into a DC.
    if (dc_ && original_) ::SelectObject(dc_.get(), original_);
    picture_.reset();
    dc_.reset();
    original_ = nullptr;
    bits_ = nullptr;
    rows_ = 0;
    cells_.clear();
    list_ = list;
    iconWidth_ = iconHeight_ = 0;
    if (list) ::ImageList_GetIconSize(list, &iconWidth_, &iconHeight_);
}

bool CIconCache::Grow(int rows) {
    uint32_t* bits = nullptr;
    fw::UniqueBitmap bigger(fw::CreateTopDownDib(kColumns * iconWidth_, rows * iconHeight_, &bits));
    if (!bigger || !bits) return false;
    if (!dc_) {
        dc_.reset(::CreateCompatibleDC(nullptr));
        if (!dc_) return false;
    }
    ::GdiFlush();
    // The width is fixed at kColumns icons and rows run top-down, so the old picture is exactly
    // the start of the new one and existing cell numbers stay valid.
    if (bits_) std::memcpy(bits, bits_, static_cast<size_t>(kColumns * iconWidth_) * rows_ * iconHeight_ * 4);
    const HGDIOBJ old = ::SelectObject(dc_.get(), bigger.get());
    if (!old) return false;
    if (!original_) original_ = old;
    // Selecting the new bitmap has already taken the old one out of the DC, so this assignment can
    // delete it.
    picture_ = std::move(bigger);
    bits_ = bits;
    rows_ = rows;
    return true;
}

int CIconCache::CellOf(int index) {
    if (const auto found = cells_.find(index); found != cells_.end()) return found->second;
    if (iconWidth_ <= 0 || iconHeight_ <= 0 || index < 0 || index >= ::ImageList_GetImageCount(list_)) return -1;
    // Cells are numbered densely from 0, and a failure below stores nothing, so the number is used
    // again. With 4 rows, cell 64 falls in row 4 and doubles the picture to 8 rows.
    const int cell = static_cast<int>(cells_.size());
    if (cell / kColumns >= rows_ && !Grow(rows_ == 0 ? 4 : rows_ * 2)) return -1;

    // The icon over black and over white, in a DC of its own.
    uint32_t* scratch = nullptr;
    fw::UniqueBitmap bitmap(fw::CreateTopDownDib(iconWidth_, iconHeight_, &scratch));
    fw::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!bitmap || !scratch || !dc) return -1;
    fw::SelectGuard select(dc.get(), bitmap.get());
    const size_t count = static_cast<size_t>(iconWidth_) * iconHeight_;
    std::vector<uint32_t> onBlack(count), onWhite(count);
    for (auto [fill, into] : {std::pair{0x00, &onBlack}, std::pair{0xFF, &onWhite}}) {
        ::GdiFlush();
        std::memset(scratch, fill, count * 4);
        if (!::ImageList_Draw(list_, index, dc.get(), 0, 0, ILD_TRANSPARENT)) return -1;
        ::GdiFlush();
        std::memcpy(into->data(), scratch, count * 4);
    }
    std::vector<uint32_t> pixels(count);
    veyra::PremultipliedFromBlackAndWhite(onBlack.data(), onWhite.data(), pixels.data(), count);
    ::GdiFlush();
    const int stride = kColumns * iconWidth_;
    // For 16-pixel icons, cell 18 is column 2 of row 1, so left is 32 and top is 16.
    const int left = (cell % kColumns) * iconWidth_, top = (cell / kColumns) * iconHeight_;
    for (int y = 0; y < iconHeight_; ++y)
        std::memcpy(bits_ + static_cast<size_t>(top + y) * stride + left, pixels.data() + static_cast<size_t>(y) * iconWidth_,
                    static_cast<size_t>(iconWidth_) * 4);
    cells_.emplace(index, cell);
    return cell;
}

void CIconCache::Draw(HIMAGELIST list, int index, HDC dc, int x, int y) {
    if (list != list_) Reset(list);
    const int cell = list ? CellOf(index) : -1;
    if (cell >= 0) {
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (::GdiAlphaBlend(dc, x, y, iconWidth_, iconHeight_, dc_.get(), (cell % kColumns) * iconWidth_,
                            (cell / kColumns) * iconHeight_, iconWidth_, iconHeight_, blend))
            return;
    }
    if (list) ::ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
}
