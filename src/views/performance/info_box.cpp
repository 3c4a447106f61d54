/*
 * Implements two owner-painted static controls: a box of captioned figures with a block of
 * description lines, and a bar that shows how memory is divided, with a tooltip for the part under
 * the mouse. The box keeps its texts and places at 96 DPI; setters store new data and invalidate,
 * and the paint draws what meets the update region. The bar takes its figures from the
 * application's load summary. Its paint stores the part boundaries, which the mouse and tooltip
 * code read later. Both draw through a buffer and report the background as erased.
 */
#include "views/performance/info_box.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/handles.h"
#include "framework/resources.h"
#include "resource.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Makes an empty static of one pixel, so the caller must give it its real place. It has no caption
// because the controls here paint their own content.
HWND CreateStatic(HWND parent, DWORD style) {
    return ::CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 1, 1, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), ::GetModuleHandleW(nullptr),
                             nullptr);
}

RECT ToRect(const veyra::BoxRect& r) { return {r.left, r.top, r.right, r.bottom}; }
// The places of the items are at 96 DPI; the window's pixels are at its density.
RECT ToScreenRect(const veyra::BoxRect& r, int dpi) {
    // A place of 20 becomes pixel 30 at 144 DPI. Use this for window calls such as InvalidateRect
    // and RectVisible; GDI+ drawing gets the same scale from its transform instead.
    return {veyra::ScaleToDpi(r.left, dpi), veyra::ScaleToDpi(r.top, dpi), veyra::ScaleToDpi(r.right, dpi),
            veyra::ScaleToDpi(r.bottom, dpi)};
}
// Changes the type alone: the numbers stay in whatever unit they came in.
veyra::BoxRect ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

Gdiplus::Color Argb(uint32_t argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

// The window text colour made opaque, as GDI+ wants it.
uint32_t OpaqueArgb(COLORREF rgb) {
    // COLORREF keeps red in the low byte, while ARGB keeps blue there, so the channels are moved
    // one by one. RGB(0x12, 0x34, 0x56) is stored as 0x00563412 and becomes 0xFF123456.
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(rgb)) << 16) |
           (static_cast<uint32_t>(GetGValue(rgb)) << 8) | GetBValue(rgb);
}

constexpr uint32_t kNameColor = 0xFF707070;

}  // namespace

// ---- CInfoBox --------------------------------------------------------------------------

// The GDI+ text objects of a paint. Finding a font family by name walks the
// installed fonts, so they are made once, not on every paint of every tick.
struct CInfoBox::Fonts {
    std::unique_ptr<Gdiplus::FontFamily> family;
    std::unique_ptr<Gdiplus::Font> small, large;
    std::unique_ptr<Gdiplus::StringFormat> format;

    Fonts() {
        const std::wstring face = fw::LoadStr(IDS_INFO_FONT);
        family = std::make_unique<Gdiplus::FontFamily>(face.c_str());
        // The generic family belongs to GDI+, so it is held by a plain pointer and not put into
        // the owning one.
        const Gdiplus::FontFamily* use =
            family->IsAvailable() ? family.get() : Gdiplus::FontFamily::GenericSansSerif();
        // Sizes in pixels are taken before the paint's scale transform, so the same two fonts
        // serve every density.
        small = std::make_unique<Gdiplus::Font>(use, 12.0f, Gdiplus::FontStyleRegular,
                                                Gdiplus::UnitPixel);
        large = std::make_unique<Gdiplus::Font>(use, 18.0f, Gdiplus::FontStyleRegular,
                                                Gdiplus::UnitPixel);
        // Without wrapping, a long text stays on its own line and does not run into the item
        // below.
        format = std::make_unique<Gdiplus::StringFormat>(
            Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsDisplayFormatControl);
        format->SetAlignment(Gdiplus::StringAlignmentNear);
        format->SetLineAlignment(Gdiplus::StringAlignmentNear);
    }
};

CInfoBox::CInfoBox() {
    const veyra::InfoBoxLayout layout = veyra::DefaultInfoBoxLayout();
    // Gives the items a first place; the markers are set when ArrangeForKind runs.
    for (size_t i = 0; i < items.size(); ++i) items[i].place = ToRect(layout[i].place);
}

// Defined here because Fonts must be a complete type where its owning pointer is destroyed.
CInfoBox::~CInfoBox() = default;

bool CInfoBox::Create(HWND parent, DWORD style) {
    HWND h = CreateStatic(parent, style);
    return h && Attach(h);
}

void CInfoBox::SetValue(int place, const std::wstring& value) {
    // An unchanged text returns early, so a tick that brings the same figure causes no repaint.
    if (place < 0 || place >= static_cast<int>(items.size()) || items[place].value == value) return;
    items[place].value = value;
    // The text is already stored, so a hidden box loses nothing: it is painted with the current
    // texts once it is shown.
    if (!::IsWindowVisible(hwnd_)) return;
    // Under Wine every GDI+ string is a tenth of a millisecond: a tick that
    // changes one figure redraws that figure, not the box's thirty texts.
    if (place == veyra::kDescriptionItem) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    // The band comes from the same calculation as in OnPaint, so the area invalidated here is the
    // one tested there. If the two differed, a changed figure could stay undrawn.
    const RECT band = ToScreenRect(veyra::InfoBandsOf(ToBox(items[place].place), BandRight(place)).value,
                                   fw::WindowDpi(hwnd_));
    ::InvalidateRect(hwnd_, &band, FALSE);
}

int CInfoBox::BandRight(int place) const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // The item places are at 96 DPI, so the client width is brought back to that unit first: 600
    // pixels at 144 DPI count as 400.
    return veyra::InfoBandRight(ToBox(items[static_cast<size_t>(place)].place),
                                ToBox(items[veyra::kDescriptionItem].place),
                                veyra::UnscaleFromDpi(client.right, fw::WindowDpi(hwnd_)));
}

// Reads `kind`, so set that first. Names and values stay as they are; the whole box is repainted
// because any item may have moved.
void CInfoBox::ArrangeForKind() {
    const veyra::InfoBoxLayout layout = veyra::InfoBoxLayoutFor(kind);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].place = ToRect(layout[i].place);
        items[i].marker = layout[i].marker;
    }
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CInfoBox::UpdateMarkerColors(const veyra::SettingsRecord& settings) {
    // Kinds 2 and 3 take their marker colours from the disk and network graphs; for other kinds
    // the stored colours stay untouched.
    if (kind != 2 && kind != 3) return;
    const veyra::GraphColors& c = settings.graphColors[kind == 2 ? veyra::kGraphDisk : veyra::kGraphNetwork];
    markerAColor = veyra::MarkerColor(c.lineA, c.fillA);
    markerBColor = veyra::MarkerColor(c.lineB, c.fillB);
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// The box's figures as text, one "name value" line per item, for screen
// readers and anything else that asks a window for its text: the box is
// painted, and its window text would otherwise be empty.
std::wstring CInfoBox::Text() const {
    std::wstring text;
    for (int i = 0; i < veyra::kDescriptionItem; ++i) {
        const Item& item = items[static_cast<size_t>(i)];
        // An item with just one of its two texts still gets a line.
        if (item.name.empty() && item.value.empty()) continue;
        text += item.name + L" " + item.value + L"\n";
    }
    // The description pairs its lines as the paint does, empty pieces left out.
    auto pieces = [](const std::wstring& all) {
        std::vector<std::wstring> out;
        size_t start = 0;
        while (start <= all.size()) {
            // Without a further line break, find returns npos, which min turns into the end of the
            // text. "A\n\nB" gives "A" and "B": the empty piece between has end equal to start and
            // is skipped.
            const size_t end = std::min(all.find(L'\n', start), all.size());
            if (end > start) out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    const Item& description = items[veyra::kDescriptionItem];
    const std::vector<std::wstring> labels = pieces(description.name), values = pieces(description.value);
    // Lines are paired by position and the shorter list ends the loop: three labels with two
    // values give two lines.
    for (size_t i = 0; i < labels.size() && i < values.size(); ++i) text += labels[i] + L" " + values[i] + L"\n";
    return text;
}

bool CInfoBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_GETTEXTLENGTH:
            // The length leaves out the closing null. The text is built again for WM_GETTEXT, so
            // it may have changed by then.
            result = static_cast<LRESULT>(Text().size());
            return true;
        case WM_GETTEXT: {
            const std::wstring text = Text();
            auto* out = reinterpret_cast<wchar_t*>(lp);
            // A size of zero must be caught here, because the subtraction below would wrap to a
            // huge count.
            if (!out || wp == 0) {
                return fw::Handled(result);
            }
            // One place is kept for the null: a buffer of 10 takes at most 9 characters, and
            // longer text is cut.
            const size_t n = std::min(text.size(), static_cast<size_t>(wp) - 1);
            text.copy(out, n);
            out[n] = 0;
            result = static_cast<LRESULT>(n);
            return true;
        }
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_DESTROY:
            // GDI+ objects must go before GDI+ is shut down.
            fonts_.reset();
            return false;
        default:
            return false;
    }
}

void CInfoBox::OnPaint() {
    CVeyraApp& app = theApp();
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    fw::BufferedDc buffer(paint.get(), client.right, client.bottom);
    HDC dc = buffer.get();
    ::SetDCBrushColor(dc, app.windowColor);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    {
        // The block ends before the Blit, so the Graphics object is destroyed and its drawing has
        // reached the buffer by the time GDI copies it.
        Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        // Everything below is placed and sized at 96 DPI (fonts of 12 and 18
        // pixels, 17-pixel lines); the box draws it at its own density.
        const int dpi = fw::WindowDpi(hwnd_);
        if (dpi != veyra::kBaseDpi) {
            // Scaling 1.0 yields the factor itself, 1.5 at 144 DPI.
            const float k = veyra::ScaleToDpi(1.0f, dpi);
            g.ScaleTransform(k, k);
        }
        // Made at the first paint, when GDI+ must already be running, and kept until WM_DESTROY.
        if (!fonts_) fonts_ = std::make_unique<Fonts>();
        const Gdiplus::Font& small = *fonts_->small;
        const Gdiplus::Font& large = *fonts_->large;
        const Gdiplus::StringFormat& format = *fonts_->format;
        Gdiplus::SolidBrush nameBrush(Argb(kNameColor));
        Gdiplus::SolidBrush valueBrush(Argb(OpaqueArgb(app.windowTextColor)));
        auto text = [&](const std::wstring& s, const Gdiplus::Font& font, float x, float y,
                        const Gdiplus::Brush& brush) {
            if (!s.empty())
                g.DrawString(s.c_str(), static_cast<INT>(s.size()), &font, Gdiplus::PointF(x, y), &format, &brush);
        };

        // Only what meets the region being painted is drawn: the rest of the
        // buffer is cut off by the window's clipping when it is copied.
        const auto needed = [&](const veyra::BoxRect& r) {
            const RECT rect = ToScreenRect(r, dpi);
            // Asks the paint DC, not the buffer's: the update region clips the paint DC, while the
            // buffer has no such clip.
            return ::RectVisible(paint.get(), &rect) != FALSE;
        };
        for (int i = 0; i < veyra::kDescriptionItem; ++i) {
            const Item& item = items[static_cast<size_t>(i)];
            const float l = static_cast<float>(item.place.left), t = static_cast<float>(item.place.top);
            const veyra::InfoItemBands bands = veyra::InfoBandsOf(ToBox(item.place), BandRight(i));
            // Caption and value are tested apart, so the band invalidated by SetValue redraws the
            // figure without its caption.
            const bool caption = needed(bands.caption), value = needed(bands.value);
            if (!caption && !value) continue;
            float indent = 0;
            if (item.marker == veyra::kMarkerSolid || item.marker == veyra::kMarkerDashed) {
                // The marker ties the figure to its series in the graph above.
                const bool dashed = item.marker == veyra::kMarkerDashed;
                Gdiplus::Pen pen(Argb(dashed ? markerBColor : markerAColor), 2.0f);
                if (dashed) pen.SetDashStyle(Gdiplus::DashStyleDash);
                // The line runs beside both caption and value, so it is drawn when either is
                // needed. It is 2 wide around l + 1, and the indent of 5 keeps the text clear of
                // it.
                g.DrawLine(&pen, l + 1, t + 3, l + 1, t + 43);
                indent = 5;
            }
            if (caption) text(item.name, small, l + indent, t, nameBrush);
            if (value) text(item.value, large, l + indent, t + 20, valueBrush);
        }

        const Item& block = items[veyra::kDescriptionItem];
        const float l = static_cast<float>(block.place.left), t = static_cast<float>(block.place.top);
        const std::vector<std::wstring> labels = veyra::DescriptionLines(block.name);
        const std::vector<std::wstring> values = veyra::DescriptionLines(block.value);
        const auto lineNeeded = [&](size_t k) {
            const int top = block.place.top + veyra::kDescriptionLineHeight * static_cast<int>(k);
            return needed({block.place.left, top, veyra::UnscaleFromDpi(client.right, dpi),
                           top + veyra::kDescriptionLineHeight + 4});
        };
        // Labels and values have separate loops because their counts may differ; line k of one
        // stands beside line k of the other.
        for (size_t k = 0; k < labels.size(); ++k)
            if (lineNeeded(k))
                text(labels[k], small, l, t + static_cast<float>(veyra::kDescriptionLineHeight * k), nameBrush);
        for (size_t k = 0; k < values.size(); ++k)
            if (lineNeeded(k))
                text(values[k], small, l + veyra::kDescriptionValueIndent,
                     t + static_cast<float>(veyra::kDescriptionLineHeight * k), valueBrush);
    }
    buffer.Blit();
}

// ---- CMemCompBox -------------------------------------------------------------------------

// The bar's tooltip: it follows the mouse over the bar on its own (the tool is
// subclassed) and answers the text request that reaches the page.
class CMemCompBox::Tip : public fw::ToolTipCtrl {
public:
    explicit Tip(CMemCompBox& bar) : bar_(bar) {}

protected:
    bool OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) override {
        // The header is the part shared by the notifications, so its code is checked before other
        // fields are used. Its idFrom is the bar's window handle, since the tool is registered by
        // handle.
        if (msg != WM_NOTIFY) return false;
        auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lp);
        if (info.hdr.code != TTN_NEEDTEXTW || info.hdr.idFrom != reinterpret_cast<UINT_PTR>(bar_.hwnd()))
            return false;
        // The tooltip reads this pointer after the handler returns, so it must point to text the
        // bar keeps, not to a local string.
        info.lpszText = const_cast<wchar_t*>(bar_.TooltipText());
        return fw::Handled(result);
    }

private:
    // The bar owns the tip, so the reference stays valid for the tip's life.
    CMemCompBox& bar_;
};

CMemCompBox::CMemCompBox() = default;
CMemCompBox::~CMemCompBox() = default;

bool CMemCompBox::Create(HWND parent) {
    // Without SS_NOTIFY a static lets the mouse through to its parent, and neither WM_MOUSEMOVE
    // nor the tooltip would work. The bar starts hidden, as WS_VISIBLE is not given.
    HWND h = CreateStatic(parent, WS_CHILD | SS_NOTIFY);
    if (!h || !Attach(h)) return false;
    SetColors(theApp().settings.graphColors[veyra::kGraphMemory]);

    tip_ = std::make_unique<Tip>(*this);
    if (!tip_->Create(parent)) return true;  // the bar works without its explanations
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // The tool is named by its window handle, and the tooltip watches that window's mouse messages
    // itself, so nothing has to be relayed.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    // This window receives the text requests, which then have to reach the tip's OnReflected.
    ti.hwnd = parent;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    // The text is asked for each time, because it depends on the part under the mouse and on the
    // current figures.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tip_->hwnd(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    ::SendMessageW(tip_->hwnd(), TTM_SETMAXTIPWIDTH, 0, fw::DpiScaleOf(parent)(200));
    ::SendMessageW(tip_->hwnd(), TTM_ACTIVATE, TRUE, 0);
    return true;
}

HWND CMemCompBox::tooltip() const { return tip_ ? tip_->hwnd() : nullptr; }

// Border and background are taken as they are; the four part colours are derived from the
// background and first fill colour of the memory graph.
void CMemCompBox::SetColors(const veyra::GraphColors& memory) {
    borderColor = memory.border;
    backgroundColor = memory.background;
    const veyra::MemCompColors parts = veyra::MemCompPartColors(memory.background, memory.fillA);
    reservedColor = parts.reserved;
    inUseColor = parts.inUse;
    modifiedColor = parts.modified;
    standbyColor = parts.standby;
    if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

namespace {

veyra::MemoryFigures CurrentMemoryFigures() {
    const veyra::SystemLoadSummary& load = theApp().systemLoad;
    veyra::MemoryFigures m;
    // This one is kept in kilobytes and the others in bytes: 16777216 KB become 17179869184 bytes.
    // Each figure is loaded on its own, so a set read during an update may mix old and new values.
    m.installedBytes = load.installedMemoryKb.load() * 1024;
    m.totalPhysicalBytes = load.totalPhysicalBytes.load();
    m.inUseBytes = load.memoryInUseBytes.load();
    m.modifiedBytes = load.modifiedBytes.load();
    m.standbyBytes = load.standbyBytes.load();
    return m;
}

int CursorX(HWND hwnd) {
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(hwnd, &pt);
    // In client coordinates, the same as the stored boundaries and the position in WM_MOUSEMOVE.
    return pt.x;
}

}  // namespace

const wchar_t* CMemCompBox::TooltipText() {
    const int x = CursorX(hwnd_);
    // Remembers the part this text describes, so that WM_MOUSEMOVE can tell when the mouse has
    // left it. The boundaries are those of the last paint.
    tipPart_ = veyra::MemCompPartAt(x, boundaries);
    tipText_ = veyra::MemCompTooltip(x, boundaries, CurrentMemoryFigures());
    return tipText_.c_str();
}

bool CMemCompBox::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_MOUSEMOVE:
            // The whole bar is one tool: when the mouse crosses into another
            // part, take the old text down so the next one is asked for.
            if (tip_ && tip_->hwnd() && ::IsWindowVisible(tip_->hwnd()) &&
                veyra::MemCompPartAt(GET_X_LPARAM(lp), boundaries) != tipPart_)
                ::SendMessageW(tip_->hwnd(), TTM_POP, 0, 0);
            // The move is not consumed, so its usual handling goes on.
            return false;
        default:
            return false;
    }
}

void CMemCompBox::OnPaint() {
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    fw::BufferedDc buffer(paint.get(), client.right, client.bottom);
    HDC dc = buffer.get();
    HBRUSH dcBrush = static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
    ::SetDCBrushColor(dc, backgroundColor);
    ::FillRect(dc, &client, dcBrush);
    // Worked out at each paint from the current figures and width, so a resize or a new reading
    // needs just an invalidation.
    const std::vector<int> edges =
        veyra::MemCompBoundaries(CurrentMemoryFigures(), client.left, client.right - client.left);
    if (edges.size() == boundaries.size()) {
        // The order must match that of the boundaries, as both are indexed by i.
        const COLORREF colors[4] = {reservedColor, inUseColor, modifiedColor, standbyColor};
        int left = client.left;
        for (size_t i = 0; i < boundaries.size(); ++i) {
            // Kept for the tooltip and the mouse test, so they agree with the parts as painted.
            boundaries[i] = edges[i];
            RECT part{left, client.top, edges[i], client.bottom};
            // With edges 10, 60, 60, 90 on a bar 100 wide, reserved fills 0 to 10, in use 10 to 60
            // and standby 60 to 90. Modified has no width and is skipped; the last 10 keep the
            // background.
            if (part.right > part.left) {
                ::SetDCBrushColor(dc, colors[i]);
                ::FillRect(dc, &part, dcBrush);
            }
            left = edges[i];
        }
        ::SetDCBrushColor(dc, borderColor);
        ::FrameRect(dc, &client, dcBrush);
    }
    buffer.Blit();
}
