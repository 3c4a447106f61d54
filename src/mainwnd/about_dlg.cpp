/*
 * Fills, paints and answers the About dialog. OnInitDialog reads the link addresses into links_
 * and sets the build line; a later click or Enter on a link goes through OnMessage to OpenLink,
 * which uses those stored addresses. Messages not handled here go on to fw::Dialog. OnPaint works
 * in two coordinate systems: GDI+ shapes are given at 96 DPI and enlarged by a transform, while
 * the GDI text needs its sizes scaled beforehand.
 */
#include "mainwnd/about_dlg.h"

#include "app/shell_actions.h"
#include "framework/dpi.h"
#include "framework/handles.h"
#include "mainwnd/menu_logic.h"
#include "resource.h"
#include "veyra_version.h"

#include <shlwapi.h>

#include <iterator>
#include <memory>

namespace {

constexpr int kBandHeight = 80;
// In 96 DPI units, like the band. The logo ends at 55 + 34 = 89, so its last 9 rows lie over the
// fade below the 80-pixel band.
constexpr int kLogoLeft = 103, kLogoTop = 55, kLogoWidth = 246, kLogoHeight = 34;

const wchar_t kDefaultHome[] = L"https://veyra.example.org/";
const wchar_t kDefaultFeedback[] = L"https://veyra.example.org/feedback";
const wchar_t kDefaultDonate[] = L"https://veyra.example.org/donate";

// This program is built for x64 only, and the badge names the build, not the
// machine: a 32-bit build would have said "x86" on a 64-bit system too.
constexpr bool kBuiltFor64Bit = sizeof(void*) == 8;

// The ini path must be a full one, as GetPrivateProfileStringW looks for a bare file name in the
// Windows directory. A value longer than 1023 characters is cut to fit the buffer.
std::wstring ReadLink(const std::wstring& ini, const wchar_t* key, const wchar_t* fallback) {
    wchar_t value[1024] = {};
    ::GetPrivateProfileStringW(L"About", key, L"", value, static_cast<DWORD>(std::size(value)),
                               ini.c_str());
    return veyra::LinkAddress(value, fallback);
}

// The logo from the PNG resource; the stream keeps the bytes for the image's
// lifetime, as GDI+ reads them lazily.
void ReleaseStream(IStream* stream) { stream->Release(); }

// The order of the members matters: they are destroyed in reverse, so the image goes before the
// stream it reads from.
struct Logo {
    fw::Unique<IStream*, ReleaseStream> stream;
    std::unique_ptr<Gdiplus::Bitmap> image;
};

// Each step that fails returns a Logo without an image, and OnPaint then leaves the logo out.
Logo LoadLogo() {
    Logo logo;
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDB_ABOUT_LOGO), L"PNG");
    if (!found) return logo;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return logo;
    logo.stream.reset(::SHCreateMemStream(static_cast<const BYTE*>(bytes),
                                          ::SizeofResource(module, found)));
    if (!logo.stream) return logo;
    // FromStream can return an object that is itself in an error state, so a non-null pointer is
    // not enough and the status is checked too.
    logo.image.reset(Gdiplus::Bitmap::FromStream(logo.stream.get()));
    if (logo.image && logo.image->GetLastStatus() != Gdiplus::Ok) logo.image.reset();
    return logo;
}

}  // namespace

CAboutDlg::CAboutDlg() : fw::Dialog(IDD_ABOUT) {}

// Each key falls back on its own, so one unusable address does not affect the other two.
CAboutDlg::Links CAboutDlg::ReadLinks() {
    const std::wstring ini = veyra::SearchSettingsPath();
    return {ReadLink(ini, L"HomePage", kDefaultHome), ReadLink(ini, L"Feedback", kDefaultFeedback),
            ReadLink(ini, L"Donate", kDefaultDonate)};
}

bool CAboutDlg::OnInitDialog() {
    links_ = ReadLinks();
    // __DATE__ and __TIME__ give the moment this source file was compiled, so the line does not
    // change when only other files are rebuilt.
    const std::wstring build = veyra::BuildLine(__DATE__, __TIME__, VEYRA_VERSION_STRING);
    ::SetDlgItemTextW(hwnd_, IDC_ABOUT_BUILD, build.c_str());
    // The first tab stop is the home-page link: left to the system, Enter on a
    // fresh box would open the browser. OK takes the focus, so Enter closes.
    if (HWND ok = ::GetDlgItem(hwnd_, IDOK)) {
        ::SetFocus(ok);
        // False is the WM_INITDIALOG answer for a focus already set; true would let the system
        // move it to the first tab stop.
        return false;
    }
    return true;
}

bool CAboutDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_CTLCOLORSTATIC: {
            const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lp));
            if (id == IDC_ABOUT_VERSION) {
                ::SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
                // The hollow brush leaves the control's background unfilled, so what is painted
                // beneath the version text stays visible. It is a stock object and needs no
                // deletion.
                result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
                return true;
            }
            if (id == IDC_ABOUT_FEEDBACK) {
                // The font stays with the dialog: one deleted while still
                // selected into the control's DC would not be freed.
                if (!linkFont_) {
                    // Created at the first colour request and kept for later ones. A positive
                    // height asks for the cell height, not the character height.
                    linkFont_.reset(::CreateFontW(fw::DpiScaleOf(hwnd_)(25), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                  DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
                }
                ::SelectObject(reinterpret_cast<HDC>(wp), linkFont_.get());
                ::SetTextColor(reinterpret_cast<HDC>(wp),
                               kBuiltFor64Bit ? RGB(200, 0, 0) : RGB(0, 99, 200));
                return fw::Dialog::OnMessage(msg, wp, lp, result);
            }
            return fw::Dialog::OnMessage(msg, wp, lp, result);
        }
        case WM_NOTIFY: {
            const auto* nm = reinterpret_cast<const NMHDR*>(lp);
            // A link control sends NM_CLICK for the mouse and NM_RETURN for the Enter key.
            if (nm->code == NM_CLICK || nm->code == NM_RETURN) {
                const int id = static_cast<int>(nm->idFrom);
                if (id == IDC_ABOUT_HOMEPAGE || id == IDC_ABOUT_FEEDBACK || id == IDC_ABOUT_DONATE) {
                    OpenLink(id);
                    return fw::Handled(result);
                }
            }
            return fw::Dialog::OnMessage(msg, wp, lp, result);
        }
        default:
            return fw::Dialog::OnMessage(msg, wp, lp, result);
    }
}

void CAboutDlg::OpenLink(int id) const {
    // An id that is neither of the first two opens the donate page, so the caller must first check
    // that it belongs to a link, as OnMessage does.
    const std::wstring& page = id == IDC_ABOUT_HOMEPAGE   ? links_.home
                               : id == IDC_ABOUT_FEEDBACK ? links_.feedback
                                                          : links_.donate;
    ::ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, L"", SW_SHOWNA);
}

void CAboutDlg::OnPaint() {
    fw::PaintDc dc(hwnd_);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int dpi = fw::WindowDpi(hwnd_);
    const veyra::DpiScale px{dpi};
    // The band, logo and badge are laid out at 96 DPI and drawn at the
    // dialog's density.
    const int width = veyra::UnscaleFromDpi(client.right, dpi);

    Gdiplus::Graphics g(dc.get());
    // The transform acts on GDI+ alone. At 144 DPI a client 600 pixels wide gives a width of 400,
    // which the factor 1.5 brings back to 600.
    if (dpi != veyra::kBaseDpi) g.ScaleTransform(px(1.0f), px(1.0f));
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    g.FillRectangle(&white, 0, 0, width, kBandHeight);
    // The band fades out over the next 80 pixels; one pixel of overlap hides
    // the gradient's first row, which GDI+ draws a shade off.
    Gdiplus::LinearGradientBrush fade(Gdiplus::Point(0, kBandHeight - 1),
                                      Gdiplus::Point(0, 2 * kBandHeight - 1),
                                      Gdiplus::Color(255, 255, 255, 255),
                                      Gdiplus::Color(0, 255, 255, 255));
    // The rectangle covers just the gradient's own span, 79 to 159; past its end the brush would
    // start over with opaque white.
    g.FillRectangle(&fade, 0, kBandHeight - 1, width, kBandHeight);

    const Logo logo = LoadLogo();
    if (logo.image) g.DrawImage(logo.image.get(), kLogoLeft, kLogoTop, kLogoWidth, kLogoHeight);

    const COLORREF frame = kBuiltFor64Bit ? RGB(152, 22, 20) : RGB(63, 149, 2);
    const Gdiplus::Color from = kBuiltFor64Bit ? Gdiplus::Color(0xFFF50000) : Gdiplus::Color(0xFF3CB400);
    const Gdiplus::Color to = kBuiltFor64Bit ? Gdiplus::Color(0xFFA00000) : Gdiplus::Color(0xFF2A7E00);
    Gdiplus::SolidBrush frameBrush(
        Gdiplus::Color(255, GetRValue(frame), GetGValue(frame), GetBValue(frame)));
    // Two overlapping rectangles, 38 by 16 and 36 by 18, make a 38 by 18 frame without its four
    // corner pixels, which looks rounded. The badge then fills the inner 36 by 16 and leaves a
    // border one pixel wide.
    g.FillRectangle(&frameBrush, 339, 37, 38, 16);
    g.FillRectangle(&frameBrush, 340, 36, 36, 18);
    Gdiplus::LinearGradientBrush badge(Gdiplus::Point(340, 0), Gdiplus::Point(376, 0), from, to);
    g.FillRectangle(&badge, 340, 37, 36, 16);

    // Declared before the guard and so destroyed after it: a font must not be deleted while it is
    // selected into a DC.
    fw::UniqueFont font(
        ::CreateFontW(px(16), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    fw::SelectGuard select(dc.get(), font.get());
    ::SetBkMode(dc.get(), TRANSPARENT);
    ::SetTextColor(dc.get(), RGB(255, 255, 255));
    // GDI ignores the GDI+ transform, so the corners are scaled here: at 144 DPI, 340 becomes 510
    // and 376 becomes 564. The bottom is 51, not the frame's 54, which sets the text slightly
    // above the middle.
    RECT text{px(340), px(36), px(376), px(51)};
    ::DrawTextW(dc.get(), kBuiltFor64Bit ? L"x64" : L"x86", -1, &text,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
