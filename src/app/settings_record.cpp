#include "app/settings_record.h"

#include "framework/dpi_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veyra {
namespace {

struct ColumnDefault {
    int32_t width;  // 0: hidden by default
    int32_t heatMap;
    uint8_t alignment;
};

constexpr ColumnDefault kProcessDefaults[kProcessColumnCount] = {
    {200, 0, 0},  // Name
    {0, 0, 0},    // Type
    {80, 0, 0},   // Status
    {0, 0, 0},    // Publisher
    {0, 0, 2},    // PID
    {0, 0, 0},    // Process name
    {0, 0, 0},    // Command line
    {80, 1, 2},   // CPU
    {80, 1, 2},   // Memory
    {80, 1, 2},   // Disk
    {80, 1, 2},   // Network
};

constexpr ColumnDefault kUserDefaults[kUserColumnCount] = {
    {200, 0, 0},  // User
    {0, 0, 0},    // ID
    {0, 0, 0},    // Session
    {0, 0, 0},    // Client name
    {80, 0, 0},   // Status
    {80, 1, 2},   // CPU
    {80, 1, 2},   // Memory
    {80, 1, 2},   // Disk
    {80, 1, 2},   // Network
};

constexpr GraphColors kDefaultColors[4] = {
    {0xFFFFFF, 0xBB7D11, 0xBB7D11, 0x30, {}, 0xFF117DBB, 0x14117DBB, 0xFF117DBB, 0x10117DBB},
    {0xFFFFFF, 0xAE128B, 0xAE128B, 0x30, {}, 0xFF8B12AE, 0x148B12AE, 0xFF8B12AE, 0x108B12AE},
    {0xFFFFFF, 0x0CA64D, 0x0CA64D, 0x30, {}, 0xFF4DA60C, 0x144DA60C, 0xFF4DA60C, 0x104DA60C},
    {0xFFFFFF, 0x014FA7, 0x014FA7, 0x30, {}, 0xFFA74F01, 0x14A74F01, 0xFFA74F01, 0x10A74F01},
};

template <size_t N>
void FillColumns(ColumnSetting (&columns)[N], const ColumnDefault (&defaults)[N]) {
    for (size_t i = 0; i < N; ++i) {
        ColumnSetting& c = columns[i];
        c = ColumnSetting{};
        const bool shown = defaults[i].width > 0;
        c.width = defaults[i].width;
        c.hidden = shown ? 0 : 1;
        c.inView = shown ? 1 : 0;
        c.heatMap = defaults[i].heatMap;
        c.alignment = defaults[i].alignment;
        c.restoreWidth = 123;
    }
}

bool IsShownDetailColumn(int i) {
    return i == 0 || i == 1 || i == 2 || i == 3 || i == 4 || i == 6 || i == 11 || i == 31;
}

// Values every load starts from, whatever the file then supplies.
void ApplyStartValues(SettingsRecord& r) {
    r.updateInterval = 1.0f;
    r.cpuGraphMode = 0;
    r.showKernelTimes = 0;
    r.selectedTab = 0;
    r.moreDetails = 0;
    r.showItemGraphs = 1;
    r.groupByType = 1;
    r.memoryAsPercent = 0;
    std::memset(r.reserved, 0, sizeof r.reserved);
}

// The name column can never be lost, whatever the file says.
void ForceNameColumns(SettingsRecord& r) {
    r.processColumns[0].inView = 1;
    r.userColumns[0].inView = 1;
    r.detailColumns[0].shown = 1;
}

// The totals above the load columns in the file are those of the previous
// run's last tick. This run has sampled nothing yet: they start as in a new
// record, and the views write this run's totals. The bytes stay in the file,
// which keeps its format; a load only never shows them.
template <size_t N>
void ResetHeaderTotals(ColumnSetting (&columns)[N]) {
    for (ColumnSetting& c : columns) {
        std::fill(std::begin(c.headerText), std::end(c.headerText), u'\0');
        c.headerPercent = 0.0f;
    }
}

constexpr int kTabCount = 6;

// Values that would index past a table or spin the timer are read as their
// defaults; everything else is kept as the user left it.
void SanitizeLoaded(SettingsRecord& r) {
    if (r.selectedTab >= kTabCount) r.selectedTab = 0;
    if (r.cpuGraphMode > 2) r.cpuGraphMode = 0;
    r.updateInterval = SanitizeUpdateInterval(r.updateInterval);
}

}  // namespace

SettingsRecord MakeDefaultSettings() {
    SettingsRecord r{};
    r.magic = kSettingsMagic;
    r.detailsWindowRect = {0, 0, 690, 590};
    r.compactWindowRect = {0, 0, 490, 515};
    FillColumns(r.processColumns, kProcessDefaults);
    FillColumns(r.userColumns, kUserDefaults);
    for (int i = 0; i < kDetailColumnCount; ++i) {
        DetailColumnSetting& d = r.detailColumns[i];
        d = DetailColumnSetting{};
        d.shown = IsShownDetailColumn(i) ? 1 : 0;
        d.width = d.shown ? 123 : 0;
        d.alignment = (i >= 6 && i <= 27) ? 2 : 0;
    }
    r.alwaysOnTop = 0;
    r.minimizeOnUse = 0;
    r.hideWhenMinimized = 0;
    r.singleInstance = 1;
    ApplyStartValues(r);
    std::memcpy(r.graphColors, kDefaultColors, sizeof r.graphColors);
    return r;
}

std::vector<uint8_t> SerializeSettings(const SettingsRecord& record) {
    std::vector<uint8_t> out(kSettingsFileSize, 0);
    std::memcpy(out.data(), kSettingsSignature, sizeof kSettingsSignature);
    static_assert(sizeof kSettingsSignature == kSignatureBytes);
    SettingsRecord copy = record;
    copy.magic = kSettingsMagic;
    std::memcpy(out.data() + kSignatureBytes, &copy, sizeof copy);
    return out;
}

std::optional<SettingsRecord> ParseSettings(std::span<const uint8_t> file) {
    if (file.size() < kSettingsFileSize) return std::nullopt;
    // The signature compares as a string: the 16 characters and then the NUL.
    if (std::memcmp(file.data(), kSettingsSignature, kSignatureBytes) != 0) return std::nullopt;
    SettingsRecord r;
    std::memcpy(&r, file.data() + kSignatureBytes, sizeof r);
    if (r.magic != kSettingsMagic) return std::nullopt;
    return r;
}

bool LoadSettings(SettingsRecord& live, std::optional<std::span<const uint8_t>> file) {
    std::optional<SettingsRecord> loaded;
    if (file) loaded = ParseSettings(*file);
    live = loaded ? *loaded : MakeDefaultSettings();
    SanitizeLoaded(live);
    ForceNameColumns(live);
    ResetHeaderTotals(live.processColumns);
    ResetHeaderTotals(live.userColumns);
    return loaded.has_value();
}

bool ReloadGraphColors(SettingsRecord& live, std::span<const uint8_t> file) {
    std::optional<SettingsRecord> loaded = ParseSettings(file);
    if (!loaded) return false;
    std::memcpy(live.graphColors, loaded->graphColors, sizeof live.graphColors);
    return true;
}

float SanitizeUpdateInterval(float seconds) {
    if (seconds == -1.0f) return seconds;
    if (!std::isfinite(seconds) || seconds <= 0.0f) return 1.0f;
    // A tick longer than an hour is no refresh at all; the file never holds one.
    if (seconds > 3600.0f) return 1.0f;
    return seconds;
}

void ScaleDefaultSizes(SettingsRecord& s, int dpi) {
    for (Rect32* r : {&s.detailsWindowRect, &s.compactWindowRect}) {
        r->right = r->left + ScaleToDpi(r->Width(), dpi);
        r->bottom = r->top + ScaleToDpi(r->Height(), dpi);
    }
    for (ColumnSetting& c : s.processColumns) {
        c.width = ScaleToDpi(c.width, dpi);
        c.restoreWidth = ScaleToDpi(c.restoreWidth, dpi);
    }
    for (ColumnSetting& c : s.userColumns) {
        c.width = ScaleToDpi(c.width, dpi);
        c.restoreWidth = ScaleToDpi(c.restoreWidth, dpi);
    }
    for (DetailColumnSetting& c : s.detailColumns) c.width = ScaleToDpi(c.width, dpi);
}

}  // namespace veyra
