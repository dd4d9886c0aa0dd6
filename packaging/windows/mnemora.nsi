; SPDX-FileCopyrightText: 2026 The Mnemora developers
; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: installs the game for the current user, without administrator rights,
; and an uninstaller that removes the program files and keeps the player's settings and results.
; makensis -DVERSION=… -DVERSION_QUAD=… -DSOURCE_DIR=… -DINSTALL_LIST=… -DFILE_LIST=… -DICON=…
;          -DOUTFILE=… mnemora.nsi
; VERSION is the project's version, VERSION_QUAD the same in four numbers (1.0 as 1.0.0.0).
; INSTALL_LIST and FILE_LIST are generated beside the deployed folder: SetOutPath and File lines
; in a fixed order, and one Delete line per file, deepest first.
; English and Hungarian, by the system's language (English for any other); the game is Hungarian.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
; The files' own times would make every build's installer differ; a file that cannot be written
; (a running game's, say) fails the installation instead of being skipped.
SetDateSave off
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"

!define PRODUCT "Mnemora"
!define PUBLISHER "The Mnemora developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mnemora"
; Qt 6.4 runs on 64-bit Windows 10 1809 and newer.
!define MIN_BUILD 17763

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\mnemora.exe"
!insertmacro MUI_PAGE_WELCOME
; The GPL asks for no acceptance: its page informs, and its button goes on.
!define MUI_PAGE_HEADER_TEXT "$(LicenceTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(LicenceSubtitle)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${SOURCE_DIR}\LICENSES\GPL-3.0-or-later.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one for systems that speak neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Hungarian"

LangString LicenceTitle ${LANG_ENGLISH} "Licence"
LangString LicenceTitle ${LANG_HUNGARIAN} "Licenc"
LangString LicenceSubtitle ${LANG_ENGLISH} "$(^NameDA) is free software under the GNU General Public License."
LangString LicenceSubtitle ${LANG_HUNGARIAN} "A(z) $(^NameDA) szabad szoftver, a GNU General Public License alatt."
LangString LicenceBottom ${LANG_ENGLISH} "You may use the game without accepting anything; the licence says what you may do when you copy, change or pass it on. $_CLICK"
LangString LicenceBottom ${LANG_HUNGARIAN} "A játék használatához semmit sem kell elfogadnia; a licenc azt írja le, mit tehet, ha másolja, módosítja vagy továbbadja. $_CLICK"
LangString OldWindows ${LANG_ENGLISH} "$(^NameDA) needs 64-bit Windows 10 version 1809 (build ${MIN_BUILD}) or newer. Nothing was installed."
LangString OldWindows ${LANG_HUNGARIAN} "A(z) $(^NameDA) 64 bites Windows 10 1809-es vagy újabb változatot igényel (build ${MIN_BUILD}). Semmi sem került telepítésre."
LangString GameRuns ${LANG_ENGLISH} "$(^NameDA) is running from $R0. Close the game, then try again. Cancel leaves everything as it is."
LangString GameRuns ${LANG_HUNGARIAN} "A(z) $(^NameDA) fut innen: $R0. Zárja be a játékot, majd próbálja újra. A Mégse gomb után minden marad, ahogy volt."
LangString PreviousFailed ${LANG_ENGLISH} "The previous installation in $R0 could not be removed."
LangString PreviousFailed ${LANG_HUNGARIAN} "A korábbi telepítés ($R0) nem távolítható el."

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
!macro VERSION_KEYS LANG DESCRIPTION
    VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
    VIAddVersionKey /LANG=${LANG} "FileDescription" "${DESCRIPTION}"
    VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
    VIAddVersionKey /LANG=${LANG} "LegalCopyright" "© 2026 ${PUBLISHER}, GPL-3.0-or-later"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "${PRODUCT} setup"
!insertmacro VERSION_KEYS ${LANG_HUNGARIAN} "${PRODUCT} telepítő"

; Whether the game runs from the folder in $R0 ($R1 is 1 if so): Windows lets no one open a
; running program's file for writing. Opening it for appending writes nothing.
!macro GAME_RUNS_FROM UN
Function ${UN}GameRunsFrom
    StrCpy $R1 0
    ${If} ${FileExists} "$R0\mnemora.exe"
        ClearErrors
        FileOpen $R2 "$R0\mnemora.exe" a
        ${If} ${Errors}
            StrCpy $R1 1
        ${Else}
            FileClose $R2
        ${EndIf}
    ${EndIf}
FunctionEnd

; Returns once the game no longer runs from $R0; otherwise ends the program with nothing
; changed: at once and with exit code 2 when silent, when the player cancels otherwise.
Function ${UN}WaitForGame
    check:
    Call ${UN}GameRunsFrom
    ${If} $R1 = 0
        Return
    ${EndIf}
    ${If} ${Silent}
        SetErrorLevel 2
        Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRuns)" IDRETRY check
    SetErrorLevel 1
    Quit
FunctionEnd
!macroend
!insertmacro GAME_RUNS_FROM ""
!insertmacro GAME_RUNS_FROM "un."

; Shortcuts and the uninstall entry belong to the user who installs, as the files do.
Function .onInit
    SetShellVarContext current
    ${IfNot} ${AtLeastBuild} ${MIN_BUILD}
        MessageBox MB_OK|MB_ICONSTOP "$(OldWindows)" /SD IDOK
        SetErrorLevel 3
        Quit
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; One install at a time: the previous one, wherever it is, goes with its own uninstaller, run in
; place (_?=) so that ExecWait waits for it; run so it cannot remove itself and its folder.
Function RemovePreviousInstall
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 == ""
        Return
    ${EndIf}
    ${IfNot} ${FileExists} "$R0\uninstall.exe"
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
        Return
    ${EndIf}
    ClearErrors
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
    ${If} ${Errors}
    ${OrIf} $R1 <> 0
        MessageBox MB_OK|MB_ICONSTOP "$(PreviousFailed)" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
FunctionEnd

Section "Mnemora"
    ; Nothing changes before the game is closed, here and where a previous install is.
    StrCpy $R0 "$INSTDIR"
    Call WaitForGame
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
        Call WaitForGame
    ${EndIf}
    Call RemovePreviousInstall

    !include "${INSTALL_LIST}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\mnemora.exe" "" "$INSTDIR\mnemora.exe" 0

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mnemora.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only the files this installer put there: a folder the player chose may hold other things, and
; the settings and best results (HKCU\Software\Mnemora, %LOCALAPPDATA%\Mnemora) stay.
Section "Uninstall"
    StrCpy $R0 "$INSTDIR"
    Call un.WaitForGame
    !include "${FILE_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
