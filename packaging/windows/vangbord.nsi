; The per-user Windows installer (no administrator rights): the program's folder under
; %LOCALAPPDATA%\Programs\Vangbord, a Start-menu entry and an uninstaller listed in Apps.
; `/S` installs silently; `/restart` starts the installed program afterwards (the updater's
; installation). The user's data (%LOCALAPPDATA%\Vangbord) is never touched.
;
;   makensis -DVERSION=0.1.3 -DSOURCE=<the program's folder> -DOUTFILE=<setup.exe> vangbord.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\za.vangbord.desktop"

Name "Vangbord"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vangbord"
Icon "vangbord.ico"
UninstallIcon "vangbord.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Vangbord"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Vangbord installer"
VIAddVersionKey "LegalCopyright" "Vangbord"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; An update starts the installer as the running program ends: its files stay locked until
; then. Waits up to 30 s for vangbord.exe to be writable.
Function WaitForProgramToEnd
  StrCpy $1 0
  ${DoWhile} $1 < 300
    ${IfNot} ${FileExists} "$INSTDIR\vangbord.exe"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\vangbord.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${Loop}
FunctionEnd

Section
  Call WaitForProgramToEnd
  ; The previous version's files go first, so nothing of it lingers beside the new one; only
  ; from a folder that is an installation of ours (/D= may name any folder).
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    RMDir /r "$INSTDIR"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Vangbord.lnk" "$INSTDIR\vangbord.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vangbord"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vangbord"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vangbord.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/restart" $1
  ${IfNot} ${Errors}
    Exec '"$INSTDIR\vangbord.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Vangbord.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
