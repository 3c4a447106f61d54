// The application object's settings file: the start-up load, the save at
// exit and the colour reload, through the real file functions.

#include "app/settings_record.h"
#include "app/veyra_app.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Runs CVeyraApp's settings load, save and colour reload against a file in a temporary folder.
// Whole records are compared in serialized form, that is, by the bytes that would go into the
// file. DefaultsAsLoaded gets its expected bytes by loading from no contents at all, so they
// include whatever the load itself does to a record.
std::vector<uint8_t> DefaultsAsLoaded() {
    veyra::SettingsRecord record{};
    veyra::LoadSettings(record, std::nullopt);
    return veyra::SerializeSettings(record);
}

class VeyraAppSettings : public ::testing::Test {
protected:
    wintest::TempFolder folder;
    CVeyraApp app;
    // googletest builds a new fixture for each test, so each one starts with its own app and must
    // have the path set before its first load.
    void SetUp() override { app.settingsPath = folder.File(L"Veyra.CFG"); }
};

TEST_F(VeyraAppSettings, MissingFileLoadsTheDefaults) {
    app.settings.alwaysOnTop = 5;
    app.LoadSettings();
    EXPECT_EQ(veyra::SerializeSettings(app.settings), DefaultsAsLoaded());
    EXPECT_GT(app.systemLoad.installedMemoryKb.load(), 0u) << "memory totals were not computed";
}

TEST_F(VeyraAppSettings, SavedSettingsComeBackAtTheNextStart) {
    app.LoadSettings();
    app.settings.alwaysOnTop = 1;
    app.settings.updateInterval = 4.0f;
    app.settings.selectedTab = 3;
    app.SaveSettings();
    const std::vector<uint8_t> saved = wintest::ReadWholeFile(app.settingsPath);
    EXPECT_EQ(saved.size(), veyra::kSettingsFileSize);
    EXPECT_FALSE(wintest::FileExists(app.settingsPath + L".new"));

    const veyra::SettingsRecord before = app.settings;
    // Wipes the values from memory, so that the ones checked below can only have come from the
    // file.
    app.settings = veyra::MakeDefaultSettings();
    app.LoadSettings();
    EXPECT_EQ(veyra::SerializeSettings(app.settings), veyra::SerializeSettings(before));
    EXPECT_EQ(app.settings.alwaysOnTop, 1);
    EXPECT_EQ(app.settings.updateInterval, 4.0f);
    EXPECT_EQ(app.settings.selectedTab, 3);
}

TEST_F(VeyraAppSettings, ColourReloadTakesOnlyTheColours) {
    app.LoadSettings();
    veyra::SettingsRecord onDisk = app.settings;
    onDisk.graphColors[veyra::kGraphCpu].lineA = 0xFF123456;
    onDisk.alwaysOnTop = 1;
    ASSERT_TRUE(wintest::WriteWholeFile(app.settingsPath, veyra::SerializeSettings(onDisk)));

    // Memory now holds 0 and the file 1, so a reload that took more than the colours would show
    // here.
    app.settings.alwaysOnTop = 0;
    EXPECT_TRUE(app.ReloadColors());
    EXPECT_EQ(app.settings.graphColors[veyra::kGraphCpu].lineA, 0xFF123456u);
    EXPECT_EQ(app.settings.alwaysOnTop, 0);

    ::DeleteFileW(app.settingsPath.c_str());
    EXPECT_FALSE(app.ReloadColors());
}

}  // namespace
