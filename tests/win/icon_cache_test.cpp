// Icons laid from the icon cache against the same icons drawn by the image
// list itself, over two backgrounds: a 32-bit icon with graded opacity and a
// masked icon must come out alike.

#include <gtest/gtest.h>

#include "framework/handles.h"
#include "framework/icon_cache.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 16;

// A top-down 32-bit picture with its own DC.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        bitmap_.reset(fw::CreateTopDownDib(width, height, &bits_));
        dc_.reset(::CreateCompatibleDC(nullptr));
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
    }
    ~Canvas() { ::SelectObject(dc_.get(), old_); }
    HDC dc() const { return dc_.get(); }
    HBITMAP bitmap() const { return bitmap_.get(); }
    uint32_t* bits() { return bits_; }
    void Fill(uint32_t color) {
        ::GdiFlush();
        for (int i = 0; i < width_ * height_; ++i) bits_[i] = color;
    }
    uint32_t At(int x, int y) {
        ::GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_, height_;
    fw::UniqueBitmap bitmap_;
    fw::UniqueMemoryDc dc_;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

int ChannelGap(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

// A top-down 32-bit bitmap in no DC, as an image list takes its pictures.
fw::UniqueBitmap Art(const std::vector<uint32_t>& pixels) {
    uint32_t* bits = nullptr;
    fw::UniqueBitmap bitmap(fw::CreateTopDownDib(kSide, kSide, &bits));
    if (bits) std::memcpy(bits, pixels.data(), pixels.size() * 4);
    ::GdiFlush();
    return bitmap;
}

TEST(IconCache, LaysIconsAsTheImageListDrawsThem) {
    // A 32-bit icon, opacity growing from left to right, colour changing down.
    fw::UniqueImageList list(::ImageList_Create(kSide, kSide, ILC_COLOR32, 1, 0));
    ASSERT_TRUE(list);
    std::vector<uint32_t> graded(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t alpha = static_cast<uint32_t>(x * 17);
            const uint32_t red = static_cast<uint32_t>(y * 16) * alpha / 255, blue = 0x80 * alpha / 255;
            graded[static_cast<size_t>(y * kSide + x)] = alpha << 24 | red << 16 | blue;
        }
    fw::UniqueBitmap gradedArt = Art(graded);
    ASSERT_EQ(::ImageList_Add(list.get(), gradedArt.get(), nullptr), 0);

    // A masked square ring, its inside and outside transparent.
    fw::UniqueImageList masked(::ImageList_Create(kSide, kSide, ILC_COLOR24 | ILC_MASK, 1, 0));
    ASSERT_TRUE(masked);
    std::vector<uint32_t> ring(kSide * kSide, 0x00FF00FF);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            if (x < 5 || x > 10 || y < 5 || y > 10) ring[static_cast<size_t>(y * kSide + x)] = 0x00204060;
    fw::UniqueBitmap ringArt = Art(ring);
    ASSERT_EQ(::ImageList_AddMasked(masked.get(), ringArt.get(), RGB(0xFF, 0x00, 0xFF)), 0);

    for (HIMAGELIST il : {list.get(), masked.get()}) {
        CIconCache cache;
        for (uint32_t background : {0x00F0F0F0u, 0x003080C0u}) {
            SCOPED_TRACE(il == masked.get() ? "masked icon" : "32-bit icon");
            Canvas own(kSide, kSide), cached(kSide, kSide);
            own.Fill(background);
            cached.Fill(background);
            ASSERT_TRUE(::ImageList_Draw(il, 0, own.dc(), 0, 0, ILD_TRANSPARENT));
            cache.Draw(il, 0, cached.dc(), 0, 0);
            int worst = 0, changed = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    worst = std::max(worst, ChannelGap(own.At(x, y), cached.At(x, y)));
                    changed += own.At(x, y) != background;
                }
            EXPECT_GT(changed, 0) << "the image list drew nothing";
            EXPECT_LE(worst, 2) << "background " << std::hex << background;
        }
    }
}

}  // namespace
