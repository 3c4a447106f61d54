; Installer of Veyra, made by tools/dist.sh with NSIS:
;   makensis -DVERSION=1.2.3.4 -DSRCDIR=<folder with the files> -DOUTFILE=<setup.exe> veyra.nsi
; Installs for all users into Program Files. The settings file lives beside
; the program, so that one file is made writable for the machine's users.

; A 64-bit installer for a 64-bit program (and for 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Veyra"
!define PUBLISHER "Quelt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Veyra"
; Where Veyra takes Task Manager's place (its Debugger value names Veyra.exe).
!define TASKMGR_OPTIONS_KEY "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\taskmgr.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${SRCDIR}\Veyra.exe"
    File "${SRCDIR}\VeyraConf.exe"
    File "${SRCDIR}\readme.txt"
    File "${SRCDIR}\LICENSE.txt"
    ; Veyra writes Veyra.CFG beside itself when it closes: Users (S-1-5-32-545)
    ; may change that one file, never the folder. Anything a user's program
    ; could put beside Veyra.exe (a library it loads, another Veyra.exe) would
    ; run with administrator rights once Veyra runs elevated or in Task
    ; Manager's place. An empty file reads as the defaults; one kept from an
    ; earlier install stays as it is.
    FileOpen $0 "$INSTDIR\Veyra.CFG" a
    FileClose $0
    nsExec::Exec '"$SYSDIR\icacls.exe" "$INSTDIR\Veyra.CFG" /grant *S-1-5-32-545:M'
    Pop $0
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\Veyra.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Settings.lnk" "$INSTDIR\VeyraConf.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Veyra.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    ; Task Manager's place, when this Veyra.exe holds it; another program's stays.
    ReadRegStr $0 HKLM "${TASKMGR_OPTIONS_KEY}" "Debugger"
    StrCmp $0 '"$INSTDIR\Veyra.exe"' 0 debugger_done
        DeleteRegValue HKLM "${TASKMGR_OPTIONS_KEY}" "Debugger"
        DeleteRegKey /ifempty /ifnovalues HKLM "${TASKMGR_OPTIONS_KEY}"
    debugger_done:
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Settings.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$INSTDIR\Veyra.exe"
    Delete "$INSTDIR\VeyraConf.exe"
    Delete "$INSTDIR\readme.txt"
    Delete "$INSTDIR\LICENSE.txt"
    ; Written by the programs, not by the user: it goes with them.
    Delete "$INSTDIR\Veyra.CFG"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: a Veyra.ini the user wrote stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
