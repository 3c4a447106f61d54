// Which Details columns are shown: one check box per column but Name.
#pragma once

#include "framework/dialog.h"

class CQueltListCtrl;

class CSelColumnsDlg : public fw::Dialog {
public:
    // OK changes the list's columns and their settings directly.
    explicit CSelColumnsDlg(CQueltListCtrl* detailsList);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    HWND List() const;

    CQueltListCtrl* detailsList_;
};
