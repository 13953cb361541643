; The tutor's installer for Windows, made with NSIS by scripts/build-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DYEAR=2026 -DSTAGE=DIR -DFILES=files.nsh
;            -DICON=FILE.ico -DOUTFILE=SETUP.exe [-DSIGN=COMMAND] tutor.nsi
; STAGE holds what is installed (the zip's folder), FILES the list of its files (files.nsh).
;
; By default it installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\Calcivo 2, with a Start-menu entry and an uninstaller listed among
; the user's apps. /ALLUSERS (run elevated) installs for every user of the machine: into
; Program Files, with the entry in the common Start menu and the Apps entry in HKLM.
; /S installs (and the uninstaller uninstalls) without asking anything; /D=FOLDER (last on
; the command line, or quoted anywhere) installs elsewhere. One copy at a time: an earlier
; install of the same kind is removed first, wherever it is, by its own uninstaller.
; Nothing is listed or linked before every file is in place; a failure removes what was
; written and ends with a status of its own (README.txt lists them).
; A 64-bit installer for the 64-bit program (it also runs under a Wine without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10
; SIGN: a command that signs the file it is given (scripts/sign-windows.sh), run on the
; uninstaller before it is packed in.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" --file "%1"'
!endif
!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES}"

!define NAME "Calcivo 2"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Calcivo2"
; The exit statuses besides NSIS's own (0 done, 1 cancelled by the user).
!define FAIL_FOLDER 3     ; the folder cannot be used: invalid, no such drive, a file, unwritable
!define FAIL_FILE 4       ; a file could not be written (what was written is removed again)
!define FAIL_OLD 5        ; the earlier copy could not be removed
!define FAIL_ELEVATION 6  ; /ALLUSERS without administrator rights

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "KVO"
VIAddVersionKey /LANG=1033 "LegalCopyright" "© ${YEAR} KVO"

Var AllUsers  ; 1: installing for every user
Var Folder    ; the folder /D= named, as given (NSIS would put its default in place of a bad one)

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tutor.exe"
!define MUI_WELCOMEPAGE_TITLE "${NAME} ${VERSION}"
!insertmacro MUI_PAGE_WELCOME
Page custom InstallModePage InstallModeLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the default; the other is taken where Windows speaks it.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Hebrew"

LangString Shortcut ${LANG_ENGLISH} "${NAME} - arithmetic for grades 2 to 4"
LangString Shortcut ${LANG_HEBREW} "${NAME} - חשבון לכיתות ב–ד"
LangString Listed ${LANG_ENGLISH} "${NAME} (arithmetic for grades 2 to 4)"
LangString Listed ${LANG_HEBREW} "${NAME} (חשבון לכיתות ב–ד)"
LangString ModeTitle ${LANG_ENGLISH} "Install for whom?"
LangString ModeTitle ${LANG_HEBREW} "להתקין עבור מי?"
LangString ModeMe ${LANG_ENGLISH} "Only for me"
LangString ModeMe ${LANG_HEBREW} "רק עבורי"
LangString ModeAll ${LANG_ENGLISH} "For everyone who uses this computer (into Program Files)"
LangString ModeAll ${LANG_HEBREW} "לכל מי שמשתמש במחשב הזה (אל Program Files)"

!define USAGE "${NAME} ${VERSION} setup$\r$\n$\r$\n\
setup.exe [/S] [/ALLUSERS] [/D=FOLDER]$\r$\n$\r$\n\
/S$\tinstall without asking anything$\r$\n\
/ALLUSERS$\tinstall for every user (run elevated): Program Files, the common Start menu$\r$\n\
/D=FOLDER$\tinstall into FOLDER (last on the command line, or quoted)$\r$\n\
/?$\tshow this$\r$\n$\r$\n\
Exit status: 0 installed, 1 cancelled, 3 the folder cannot be used, 4 a file could not be \
written, 5 the earlier copy could not be removed, 6 /ALLUSERS without administrator rights."

; Ends the installer with a message (in the wizard; silent, only the status) and a status.
!macro FAIL CODE TEXT
  IfSilent +2
    MessageBox MB_OK|MB_ICONSTOP "${TEXT}"
  SetErrorLevel ${CODE}
  Quit
!macroend

; For everyone (1) or for the user (0): the folder (unless /D= named one), the Start menu,
; the registry.
!macro FOR_WHOM ALL
  StrCpy $AllUsers ${ALL}
  !if ${ALL} == 1
    ${IfThen} $Folder == "" ${|} StrCpy $INSTDIR "$PROGRAMFILES64\${NAME}" ${|}
    SetShellVarContext all
    SetRegView 64
  !else
    SetShellVarContext current
    SetRegView default
    ${IfThen} $Folder == "" ${|} StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${NAME}" ${|}
  !endif
!macroend

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/?" $1
  ${IfNot} ${Errors}
    Goto usage
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/help" $1
  ${IfNot} ${Errors}
    usage:
    MessageBox MB_OK "${USAGE}" /SD IDOK
    SetErrorLevel 0
    Quit
  ${EndIf}
  ; /D=FOLDER as given: NSIS takes it only from the end of the command line unquoted, cuts
  ; it off $CMDLINE, and puts its default in place of a folder it cannot use, without a
  ; word. The process's own command line still has it.
  System::Call 'kernel32::GetCommandLine() t .r6'
  StrLen $1 $6
  ${Do}
    IntOp $1 $1 - 1
    ${IfThen} $1 < 1 ${|} ${ExitDo} ${|}
    StrCpy $2 $6 3 $1
    IntOp $3 $1 - 1
    StrCpy $3 $6 1 $3
    ${If} $2 == "/D="
      ${If} $3 == " "
      ${OrIf} $3 == '"'
        IntOp $1 $1 + 3
        StrCpy $Folder $6 "" $1
        ${If} $3 == '"'
          ; Quoted: up to the closing quote.
          StrCpy $4 0
          ${Do}
            StrCpy $5 $Folder 1 $4
            ${IfThen} $5 == '"' ${|} ${ExitDo} ${|}
            ${IfThen} $5 == "" ${|} ${ExitDo} ${|}
            IntOp $4 $4 + 1
          ${Loop}
          StrCpy $Folder $Folder $4
        ${EndIf}
        StrCpy $INSTDIR $Folder
        ${ExitDo}
      ${EndIf}
    ${EndIf}
  ${Loop}
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      !insertmacro FAIL ${FAIL_ELEVATION} "Installing for every user needs administrator rights: run the setup program as an administrator."
    ${EndIf}
    !insertmacro FOR_WHOM 1
  ${Else}
    !insertmacro FOR_WHOM 0
  ${EndIf}
FunctionEnd

; An administrator is asked in the wizard whether to install for everyone.
Var ForMe
Var ForAll
Function InstallModePage
  UserInfo::GetAccountType
  Pop $1
  ${IfThen} $1 != "Admin" ${|} Abort ${|}
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" ""
  nsDialogs::Create 1018
  Pop $1
  ${NSD_CreateRadioButton} 0 10u 100% 12u "$(ModeMe)"
  Pop $ForMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "$(ModeAll)"
  Pop $ForAll
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAll
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModeLeave
  ${NSD_GetState} $ForAll $1
  ${If} $1 == ${BST_CHECKED}
    !insertmacro FOR_WHOM 1
  ${Else}
    !insertmacro FOR_WHOM 0
  ${EndIf}
FunctionEnd

; The folder must be a full path on a drive that exists, and writable.
Function CheckFolder
  StrCpy $1 $INSTDIR 2 1
  StrCpy $2 $INSTDIR 2
  ${If} $1 != ":\"
  ${AndIf} $2 != "\\"
    !insertmacro FAIL ${FAIL_FOLDER} "$INSTDIR is not a full path."
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR"
  ${AndIfNot} ${FileExists} "$INSTDIR\*.*"
    !insertmacro FAIL ${FAIL_FOLDER} "$INSTDIR is a file, not a folder."
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $3 "$INSTDIR\.calcivo2-setup" w
  ${If} ${Errors}
    RMDir "$INSTDIR"
    !insertmacro FAIL ${FAIL_FOLDER} "Cannot write into $INSTDIR."
  ${EndIf}
  FileClose $3
  Delete "$INSTDIR\.calcivo2-setup"
FunctionEnd

; An earlier install (of this kind: the user's, or the machine's) goes first, by its own
; uninstaller run in place, so that it has finished when this one goes on.
Function RemoveOld
  ReadRegStr $1 SHCTX "${KEY}" "InstallLocation"
  ${If} $1 == ""
    Return
  ${EndIf}
  ${If} ${FileExists} "$1\uninstall.exe"
    ; Run from a copy, so that it can delete itself.
    InitPluginsDir
    ClearErrors
    CopyFiles /SILENT "$1\uninstall.exe" "$PLUGINSDIR\old-uninstall.exe"
    ExecWait '"$PLUGINSDIR\old-uninstall.exe" /S _?=$1' $2
    ${If} ${Errors}
    ${OrIf} $2 != 0
      !insertmacro FAIL ${FAIL_OLD} "Cannot remove the earlier copy in $1."
    ${EndIf}
    Delete "$1\uninstall.exe"
    RMDir "$1"
  ${EndIf}
  DeleteRegKey SHCTX "${KEY}"
FunctionEnd

Section
  ${If} ${Silent}
  ${AndIf} $Folder != ""
    StrCpy $INSTDIR $Folder
  ${EndIf}
  Call CheckFolder
  Call RemoveOld
  SetOutPath "$INSTDIR"
  ClearErrors
  !insertmacro TUTOR_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} $AllUsers == 1
    ; Tells the uninstaller whose install it removes.
    FileOpen $3 "$INSTDIR\.all-users" w
    FileClose $3
  ${EndIf}
  ${If} ${Errors}
    !insertmacro TUTOR_UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\.all-users"
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    !insertmacro FAIL ${FAIL_FILE} "Cannot write the program's files into $INSTDIR."
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\tutor.exe" "" "$INSTDIR\tutor.exe" 0 \
    SW_SHOWNORMAL "" "$(Shortcut)"
  WriteRegStr SHCTX "${KEY}" "DisplayName" "$(Listed)"
  WriteRegStr SHCTX "${KEY}" "DisplayIcon" "$INSTDIR\tutor.exe,0"
  WriteRegStr SHCTX "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${KEY}" "Publisher" "KVO"
  WriteRegStr SHCTX "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; Run in place (_?=), the uninstaller has finished when it returns.
  WriteRegStr SHCTX "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${KEY}" "EstimatedSize" ${TUTOR_SIZE_KB}
SectionEnd

; The uninstaller of a machine's install lies in Program Files: it is of that install.
Function un.onInit
  SetShellVarContext current
  ${If} ${FileExists} "$INSTDIR\.all-users"
    SetShellVarContext all
    SetRegView 64
  ${EndIf}
FunctionEnd

; Only what was installed is removed, file by file: the folder goes when it is left empty
; (a folder chosen with /D may hold other things). The captures a user made with Ctrl+F5
; and Ctrl+F6 are theirs; their folder goes only when it is empty.
Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  !insertmacro TUTOR_UNINSTALL_FILES
  Delete "$INSTDIR\.all-users"
  ${If} $EXEDIR == $INSTDIR
    ; Run in place: a running program cannot be deleted. On Windows it can be moved out of
    ; the way; where it cannot (Wine), a hidden script deletes it as soon as it has ended.
    ClearErrors
    GetTempFileName $1
    Delete $1
    Rename "$INSTDIR\uninstall.exe" "$1"
    ${If} ${Errors}
      FileOpen $2 "$1.cmd" w
      FileWrite $2 '@echo off$\r$\ncd /d "%TEMP%"$\r$\nfor /l %%n in (1,1,600) do ($\r$\n'
      FileWrite $2 '  del "$INSTDIR\uninstall.exe" 2>nul$\r$\n'
      FileWrite $2 '  if not exist "$INSTDIR\uninstall.exe" goto gone$\r$\n'
      FileWrite $2 '  ping -n 2 127.0.0.1 >nul$\r$\n)$\r$\n:gone$\r$\n'
      FileWrite $2 'rmdir "$INSTDIR" 2>nul$\r$\ndel "%~f0"$\r$\n'
      FileClose $2
      ExecShell "" "$SYSDIR\cmd.exe" '/c "$1.cmd"' SW_HIDE
    ${Else}
      Delete /REBOOTOK "$1"
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\tutor\captures"
  RMDir "$LOCALAPPDATA\tutor"
  DeleteRegKey SHCTX "${KEY}"
SectionEnd
