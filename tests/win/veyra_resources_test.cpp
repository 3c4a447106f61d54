// The resources of the real Veyra.exe, loaded as a data file: string table,
// menus, dialog templates and icons.

#include "framework/handles.h"
#include "framework/win.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares the resources of the built Veyra.exe with expected tables and literals. The
// VeyraResources fixture loads the executable once for the whole suite, and its SetUp stops each
// test if that load failed. LoadExact and WalkMenu bring strings and menus into the same form as
// the rows from the two included .inc files, so the tests can compare them one by one. The version
// test works from the file's path instead and needs no loaded module.
struct StringRow {
    UINT id;
    const wchar_t* text;
};

// The included text lands between the braces, so it may hold only initializers for this struct,
// separated by commas.
const StringRow kStrings[] = {
#include "resource_texts.inc"
};

struct MenuRow {
    UINT menu;
    UINT command;  // 0 for a popup
    const wchar_t* text;
};

// The rows of one menu must stand in the order WalkMenu produces: a popup first, then its items,
// then whatever follows the popup.
const MenuRow kMenuRows[] = {
#include "menu_texts.inc"
};

class VeyraResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring path = wintest::WinePath(VEYRA_EXE_PATH);
        // Loaded as data, the program's code does not run and its imports are not resolved; the
        // handle serves for resource calls only.
        module_ = ::LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_) ::FreeLibrary(module_);
        module_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(module_, nullptr) << "cannot load " << VEYRA_EXE_PATH << " as a data file, error "
                                    << ::GetLastError();
    }
    static HMODULE module_;
};

HMODULE VeyraResources::module_ = nullptr;

std::wstring LoadExact(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
    // copying it. That text need not end in a zero, so the returned length sets the end. A missing
    // string gives 0 and comes back empty.
    const int len = ::LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
    return len > 0 && text ? std::wstring(text, static_cast<size_t>(len)) : std::wstring();
}

TEST_F(VeyraResources, EveryStringHasItsText) {
    for (const StringRow& row : kStrings) {
        EXPECT_EQ(wintest::Narrow(LoadExact(module_, row.id)), wintest::Narrow(row.text))
            << "string " << row.id;
    }
}

// Items in menu order, depth first, separators left out; a popup stands as
// command 0 before its own items.
void WalkMenu(HMENU menu, std::vector<std::pair<UINT, std::wstring>>& out) {
    // On failure the count is -1, so the loop does not run and nothing is added.
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // Set anew for each item, because the call overwrites cch with the length of the text it
        // found.
        info.cch = 255;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if (info.fType & MFT_SEPARATOR) continue;
        // A popup is recorded as 0 whatever ID it carries. A popup "A" holding item 7 "B", for
        // example, yields (0, "A"), (7, "B").
        out.emplace_back(info.hSubMenu ? 0u : info.wID, text);
        if (info.hSubMenu) WalkMenu(info.hSubMenu, out);
    }
}

TEST_F(VeyraResources, EveryMenuHasItsItemsInOrder) {
    std::map<UINT, std::vector<std::pair<UINT, std::wstring>>> expected;
    // Grouping by menu keeps the rows of each menu in table order, which the comparison by index
    // relies on.
    for (const MenuRow& row : kMenuRows) expected[row.menu].emplace_back(row.command, row.text);

    for (const auto& [menuId, rows] : expected) {
        SCOPED_TRACE("menu " + std::to_string(menuId));
        // Destroying the menu also destroys its submenus, so WalkMenu must not free the handles it
        // descends into.
        fw::UniqueMenu menu(::LoadMenuW(module_, MAKEINTRESOURCEW(menuId)));
        ASSERT_TRUE(menu) << "menu " << menuId << " is missing";
        std::vector<std::pair<UINT, std::wstring>> actual;
        WalkMenu(menu.get(), actual);
        // Fatal, since the loop below indexes actual by the expected row count.
        ASSERT_EQ(actual.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(actual[i].first, rows[i].first) << "item " << i;
            EXPECT_EQ(wintest::Narrow(actual[i].second), wintest::Narrow(rows[i].second))
                << "item " << i;
        }
    }
}

TEST_F(VeyraResources, DialogTemplatesExist) {
    for (UINT id : {102u, 135u, 131u, 130u, 132u, 141u, 133u})
        EXPECT_NE(::FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr)
            << "dialog " << id;
}

// A resource name is either a string or a small integer carried in the pointer; the integer 128
// becomes "#128". Reading such a pointer as text would crash, hence the test first.
BOOL CALLBACK CollectNames(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
    names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<UINT_PTR>(name))
                                          : std::wstring(name));
    // Returning FALSE would end the enumeration after this name.
    return TRUE;
}

// The shell shows the first icon group as the program's icon.
TEST_F(VeyraResources, ProgramIconComesFirst) {
    std::vector<std::wstring> groups;
    ::EnumResourceNamesW(module_, RT_GROUP_ICON, CollectNames,
                         reinterpret_cast<LONG_PTR>(&groups));
    ASSERT_FALSE(groups.empty());
    // A resource directory lists named entries before numbered ones, and numbers in ascending
    // order. A new icon group with a name or an ID below 128 would therefore take this place.
    EXPECT_EQ(wintest::Narrow(groups.front()), "#128");
    EXPECT_NE(::FindResourceW(module_, MAKEINTRESOURCEW(148), RT_GROUP_ICON), nullptr)
        << "icon 148 is missing";
}

}  // namespace

namespace {

// A string of the version resource's Simplified Chinese, Unicode block.
std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    void* value = nullptr;
    UINT chars = 0;
    if (!::VerQueryValueW(block.data(), query.c_str(), &value, &chars) || !value) return {};
    // The value points into block, so it is copied out. A string that is not found gives an empty
    // result, which fails the comparisons below.
    return std::wstring(static_cast<const wchar_t*>(value));
}

}  // namespace

// What other task managers and the shell show for the program.
TEST(VeyraVersion, ResourceNamesTheProgramAndItsMaker) {
    const std::wstring path = wintest::WinePath(VEYRA_EXE_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "Veyra.exe has no version resource";
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    EXPECT_EQ(VersionString(block, L"FileDescription"), L"Veyra Task Manager");
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"Quelt");
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"Veyra.exe");
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Veyra");
    EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.0.4.73");
    EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.0.4.73");
    EXPECT_NE(VersionString(block, L"LegalCopyright").find(L"Quelt"), std::wstring::npos);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query returns a pointer into block, so fixed is valid only as long as block is and
    // is not freed.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, (4u << 16) | 73u);
}

TEST_F(VeyraResources, ManifestAsksForVisualStylesSystemDpiAndLongPaths) {
    HRSRC found = ::FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no embedded manifest";
    HGLOBAL loaded = ::LoadResource(module_, found);
    const char* bytes = static_cast<const char*>(::LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    // The resource is raw bytes without a terminating zero, so its length has to come from
    // SizeofResource.
    const std::string manifest(bytes, ::SizeofResource(module_, found));
    // These are plain substring searches, so spacing, quotes and attribute order must match the
    // manifest exactly.
    for (const char* part : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
                             "<longPathAware", "level=\"asInvoker\"",
                             // Windows 7 and Windows 10 / 11
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}
