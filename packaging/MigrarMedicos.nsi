; The Windows installer: both programs under Program Files, a Start-menu entry with the
; icon that starts in C:\Drovante, an uninstaller, and that folder, where the window
; writes its script (the tool itself never creates it). Uninstalling leaves C:\Drovante and its scripts:
; they are the clinic's.
; The clinic's database, asked for on an optional page or given on the command line for a
; silent install (/S /DATABASE=servidor:C:\Dados\DROVANTE.FDB /USER=NAME /TRUSTED=1), goes
; into the machine's settings, which the programs of every user read:
; %ProgramData%\MigrarMedicos\migrar-medicos.ini, section [database], keys name, user and
; trusted. No database given, nothing written: a reinstall keeps the settings as they
; are, and uninstalling leaves them too.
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
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define SETTINGS_FOLDER "$APPDATA\MigrarMedicos"
!define SETTINGS "${SETTINGS_FOLDER}\migrar-medicos.ini"

Var Database
Var DatabaseUser
Var Trusted
Var DatabaseField
Var UserField
Var TrustedBox

!insertmacro MUI_PAGE_DIRECTORY
Page custom DatabasePage DatabasePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; 1 for a word that says yes, as the programs read it (true, yes, on, 1, and sim), else 0.
!macro YesOrNo Into Word
  ${If} ${Word} == "true"
  ${OrIf} ${Word} == "yes"
  ${OrIf} ${Word} == "on"
  ${OrIf} ${Word} == "1"
  ${OrIf} ${Word} == "sim"
    StrCpy ${Into} 1
  ${Else}
    StrCpy ${Into} 0
  ${EndIf}
!macroend

; What the machine's settings already say, then what the command line gives.
Function .onInit
  SetShellVarContext all
  ReadINIStr $Database "${SETTINGS}" database name
  ReadINIStr $DatabaseUser "${SETTINGS}" database user
  ReadINIStr $0 "${SETTINGS}" database trusted
  !insertmacro YesOrNo $Trusted $0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DATABASE=" $R1
  ${IfNot} ${Errors}
    StrCpy $Database $R1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/USER=" $R1
  ${IfNot} ${Errors}
    StrCpy $DatabaseUser $R1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/TRUSTED=" $R1
  ${IfNot} ${Errors}
    !insertmacro YesOrNo $Trusted $R1
  ${EndIf}
FunctionEnd

; The optional page: the database that the window and the command line update.
Function DatabasePage
  !insertmacro MUI_HEADER_TEXT "Banco de dados da clínica" "Opcional: o banco DROVANTE que o programa atualiza."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 26u "Informe o banco como o Firebird o recebe, por exemplo servidor:C:\Dados\DROVANTE.FDB, ou deixe em branco para informar depois. A senha não fica aqui: o programa a pede na primeira vez."
  Pop $0
  ${NSD_CreateLabel} 0 32u 100% 10u "Banco de dados:"
  Pop $0
  ${NSD_CreateText} 0 43u 100% 12u "$Database"
  Pop $DatabaseField
  ${NSD_CreateLabel} 0 62u 100% 10u "Usuário:"
  Pop $0
  ${NSD_CreateText} 0 73u 50% 12u "$DatabaseUser"
  Pop $UserField
  ${NSD_CreateCheckbox} 0 94u 100% 12u "Usar a autenticação do Windows (sem usuário nem senha)"
  Pop $TrustedBox
  ${If} $Trusted == 1
    ${NSD_Check} $TrustedBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function DatabasePageLeave
  ${NSD_GetText} $DatabaseField $Database
  ${NSD_GetText} $UserField $DatabaseUser
  ${NSD_GetState} $TrustedBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Trusted 1
  ${Else}
    StrCpy $Trusted 0
  ${EndIf}
FunctionEnd

; The database, when one is given, in the machine's settings. A new file begins with
; UTF-16's byte-order mark, so that Windows' INI functions write its characters whole (a
; file without one takes the ANSI code page).
Function WriteDatabaseSettings
  ${If} $Database == ""
    Return
  ${EndIf}
  CreateDirectory "${SETTINGS_FOLDER}"
  ${IfNot} ${FileExists} "${SETTINGS}"
    FileOpen $0 "${SETTINGS}" w
    FileWriteWord $0 0xFEFF
    FileClose $0
  ${EndIf}
  WriteINIStr "${SETTINGS}" database name "$Database"
  WriteINIStr "${SETTINGS}" database user "$DatabaseUser"
  ${If} $Trusted == 1
    WriteINIStr "${SETTINGS}" database trusted "true"
  ${Else}
    WriteINIStr "${SETTINGS}" database trusted "false"
  ${EndIf}
  FlushINI "${SETTINGS}"
FunctionEnd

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
  Call WriteDatabaseSettings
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
