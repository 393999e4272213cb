; The Windows installer: both programs under Program Files, a Start-menu entry with the
; icon that starts in C:\Drovante, an uninstaller, and that folder, where the window
; writes its script (the tool itself never creates it). Uninstalling leaves C:\Drovante and its scripts:
; they are the clinic's.
; Built by the Windows build: makensis -DVERSION= -DOUTFILE= -DWINDOW= -DCOMMAND_LINE= -DICON= MigrarMedicos.nsi
; A 64-bit installer for 64-bit programs (it also runs where Wine has no 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Migrar médicos"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MigrarMedicos"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Migrar medicos"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "2026 Equipe Migrar Médicos"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Section
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "/oname=MigrarMedicos.exe" "${WINDOW}"
  File "/oname=migrar-medicos.exe" "${COMMAND_LINE}"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  ; The entry starts the window in C:\Drovante, so that the file dialog first opens
  ; there, beside the scripts, and not among the program's own files.
  CreateDirectory "C:\Drovante"
  SetOutPath "C:\Drovante"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\MigrarMedicos.exe" "" "$INSTDIR\MigrarMedicos.exe" 0
  SetOutPath "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\MigrarMedicos.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Equipe Migrar Médicos"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$INSTDIR\MigrarMedicos.exe"
  Delete "$INSTDIR\migrar-medicos.exe"
  Delete "$INSTDIR\Desinstalar.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
