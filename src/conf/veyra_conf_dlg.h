// The main window of VeyraConf: the graph colours of the four graph kinds in
// a list, the single-instance option, and Apply/OK/Cancel. It edits one
// snapshot of Veyra.CFG: the whole record is read at start and written back
// whole on Apply or OK, after which the task manager that started this program
// is asked to reload its colours.
#pragma once

#include "app/settings_record.h"
#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/handles.h"

#include <array>
#include <string>

class CVeyraConfDlg : public fw::Dialog {
public:
    CVeyraConfDlg();
    ~CVeyraConfDlg() override;

    std::wstring settingsPath;
    veyra::SettingsRecord record{};
    HWND taskManagerWindow = nullptr;  // may be none

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void OnOK() override;

private:
    void LoadSettings();
    void FillList();
    void EditColor(int row, int column);
    void Save();
    void Layout(int width, int height);
    bool PaintIconic();

    fw::ListViewCtrl list_;
    // Each row's item data: its own copy of the set, edited in place until saved.
    std::array<veyra::GraphColors, 4> rowColors_{};
    fw::UniqueIcon bigIcon_;
    fw::UniqueIcon smallIcon_;
};

// The settings file beside the given executable: its folder and "\Veyra.CFG".
std::wstring SettingsPathBeside(const std::wstring& exePath);

// The first visible top-level window without the tool-window style that
// belongs to the process which started this one; null if there is none.
HWND FindParentProcessWindow();
