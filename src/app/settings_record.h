// The persistent settings of Veyra: one fixed-layout record, stored after a
// signature in Veyra.CFG beside the executable. VeyraConf reads and rewrites the
// same file, so this header is the single definition of the format and both
// programs include it. Pure C++: no Windows headers.
#pragma once

#include "framework/rect32.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veyra {

static_assert(std::endian::native == std::endian::little,
              "the settings file is little-endian and is read by copying bytes");

// One column of the Processes and Users tables. Fields marked runtime are
// recomputed while the program runs and mean nothing in the file.
struct ColumnSetting {
    int32_t width;            // pixels; 0 while hidden
    uint8_t inView;           // runtime: lies in the horizontally visible part
    uint8_t pad0[3];
    int32_t heatMap;          // cells get the load colour
    int32_t hidden;           // the user hid the column
    uint8_t savedOrder;       // display position before it was hidden
    uint8_t pad1;
    char16_t headerText[5];   // runtime: the total above a load column, e.g. 12%
    uint8_t alignment;        // 0 left, 1 centre, 2 right
    uint8_t pad2[3];
    uint8_t showInChildRows;  // runtime
    uint8_t pad3[3];
    float headerPercent;      // runtime
    int32_t restoreWidth;     // runtime: width given back when shown again
};

struct DetailColumnSetting {
    int32_t width;
    uint8_t shown;      // 0 hidden; 1 shown (and, at run time, in view)
    uint8_t alignment;  // 0 left, 2 right
    uint8_t reserved[6];
};

// Colours of one graph kind. COLORREF values are 0x00BBGGRR (GDI), the line
// and fill colours 0xAARRGGBB (GDI+).
struct GraphColors {
    uint32_t background;
    uint32_t border;
    uint32_t grid;
    uint8_t gridAlpha;
    uint8_t pad[3];
    uint32_t lineA;
    uint32_t fillA;
    uint32_t lineB;
    uint32_t fillB;
    friend bool operator==(const GraphColors&, const GraphColors&) = default;
};

enum GraphKind : int { kGraphCpu = 0, kGraphMemory = 1, kGraphDisk = 2, kGraphNetwork = 3 };

inline constexpr int kProcessColumnCount = 11;
inline constexpr int kDetailColumnCount = 33;
inline constexpr int kUserColumnCount = 9;

struct SettingsRecord {
    int32_t magic;
    Rect32 detailsWindowRect;
    Rect32 compactWindowRect;
    uint8_t selectedTab;
    uint8_t pad0[3];
    ColumnSetting processColumns[kProcessColumnCount];
    DetailColumnSetting detailColumns[kDetailColumnCount];
    ColumnSetting userColumns[kUserColumnCount];
    uint8_t cpuGraphMode;
    uint8_t pad1[3];
    int32_t alwaysOnTop;
    int32_t minimizeOnUse;
    int32_t hideWhenMinimized;
    int32_t showKernelTimes;
    uint8_t moreDetails;
    uint8_t pad2[3];
    int32_t groupByType;
    float updateInterval;  // seconds: 0.5, 1, 4, or -1 for paused
    uint8_t showItemGraphs;
    uint8_t pad3[3];
    int32_t singleInstance;
    uint8_t memoryAsPercent;
    uint8_t reserved[5];
    uint8_t pad4[2];
    GraphColors graphColors[4];
};

static_assert(sizeof(ColumnSetting) == 44);
static_assert(offsetof(ColumnSetting, heatMap) == 8);
static_assert(offsetof(ColumnSetting, savedOrder) == 16);
static_assert(offsetof(ColumnSetting, headerText) == 18);
static_assert(offsetof(ColumnSetting, alignment) == 28);
static_assert(offsetof(ColumnSetting, showInChildRows) == 32);
static_assert(offsetof(ColumnSetting, headerPercent) == 36);
static_assert(offsetof(ColumnSetting, restoreWidth) == 40);
static_assert(sizeof(DetailColumnSetting) == 12);
static_assert(sizeof(GraphColors) == 32);
static_assert(offsetof(GraphColors, gridAlpha) == 12);
static_assert(offsetof(GraphColors, lineA) == 16);
static_assert(offsetof(SettingsRecord, detailsWindowRect) == 4);
static_assert(offsetof(SettingsRecord, compactWindowRect) == 20);
static_assert(offsetof(SettingsRecord, selectedTab) == 36);
static_assert(offsetof(SettingsRecord, processColumns) == 40);
static_assert(offsetof(SettingsRecord, detailColumns) == 524);
static_assert(offsetof(SettingsRecord, userColumns) == 920);
static_assert(offsetof(SettingsRecord, cpuGraphMode) == 1316);
static_assert(offsetof(SettingsRecord, alwaysOnTop) == 1320);
static_assert(offsetof(SettingsRecord, minimizeOnUse) == 1324);
static_assert(offsetof(SettingsRecord, hideWhenMinimized) == 1328);
static_assert(offsetof(SettingsRecord, showKernelTimes) == 1332);
static_assert(offsetof(SettingsRecord, moreDetails) == 1336);
static_assert(offsetof(SettingsRecord, groupByType) == 1340);
static_assert(offsetof(SettingsRecord, updateInterval) == 1344);
static_assert(offsetof(SettingsRecord, showItemGraphs) == 1348);
static_assert(offsetof(SettingsRecord, singleInstance) == 1352);
static_assert(offsetof(SettingsRecord, memoryAsPercent) == 1356);
static_assert(offsetof(SettingsRecord, reserved) == 1357);
static_assert(offsetof(SettingsRecord, graphColors) == 1364);
static_assert(sizeof(SettingsRecord) == 1492);

inline constexpr int32_t kSettingsMagic = 140731;
inline constexpr char16_t kSettingsSignature[] = u"QUELTVEYRAPREFS1";
inline constexpr size_t kSignatureBytes = 34;  // 16 characters and a NUL, UTF-16
inline constexpr size_t kSettingsFileSize = kSignatureBytes + sizeof(SettingsRecord);
static_assert(kSettingsFileSize == 1526);

// Every field at its default, as a first start without a settings file has it.
SettingsRecord MakeDefaultSettings();

// The signature and the record as the file holds them (1526 bytes). The magic
// is written as 140731 whatever the record holds.
std::vector<uint8_t> SerializeSettings(const SettingsRecord& record);

// The record of a valid file: at least 1526 bytes, the signature, the magic.
// A shorter file is invalid: the format has no length field, and a record
// completed from whatever happened to be in memory is not one the user saved.
std::optional<SettingsRecord> ParseSettings(std::span<const uint8_t> file);

// The start-up load: the record of a valid file, defaults otherwise (a missing
// file is an empty span). In every case the name columns are forced visible.
// Returns whether the file was valid.
bool LoadSettings(SettingsRecord& live, std::optional<std::span<const uint8_t>> file);

// The reload asked for by the preferences program: only the graph colours of a
// valid file replace the live ones. Returns whether anything was taken.
bool ReloadGraphColors(SettingsRecord& live, std::span<const uint8_t> file);

// Update intervals the file may hold; anything else that is not a positive
// finite number is read as the normal speed, so a damaged value can neither
// spin the timer nor stop the clock.
float SanitizeUpdateInterval(float seconds);

// The settings of a first start (no settings file) hold window and column
// sizes at 96 DPI; this scales them to the system's density, so the first
// window is as large on the screen as at 100 %. Sizes from a file are the
// user's own pixels and are never scaled.
void ScaleDefaultSizes(SettingsRecord& settings, int dpi);

}  // namespace veyra
