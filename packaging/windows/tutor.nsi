; The tutor's installer for Windows, made with NSIS by scripts/build-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=DIR -DICON=FILE.ico -DOUTFILE=SETUP.exe tutor.nsi
; STAGE holds what is installed (the zip's folder), FILES the list of its files (files.nsh).
; It installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\Calcivo 2, with a Start-menu entry and an uninstaller listed among
; the user's apps. /S installs (and the uninstaller uninstalls) without asking anything;
; /D=FOLDER (last on the command line) installs elsewhere.
; A 64-bit installer for the 64-bit program (it also runs under a Wine without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
!include MUI2.nsh
!include "${FILES}"

!define NAME "Calcivo 2"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Calcivo2"

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "KVO"
VIAddVersionKey /LANG=1033 "LegalCopyright" "KVO"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tutor.exe"
!insertmacro MUI_PAGE_WELCOME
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

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro TUTOR_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\tutor.exe" "" "$INSTDIR\tutor.exe" 0 \
    SW_SHOWNORMAL "" "$(Shortcut)"
  WriteRegStr HKCU "${KEY}" "DisplayName" "$(Listed)"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\tutor.exe,0"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "KVO"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${KEY}" "EstimatedSize" ${TUTOR_SIZE_KB}
SectionEnd

; Only what was installed is removed, file by file: the folder goes when it is left empty
; (a folder chosen with /D may hold other things). The captures a user made with Ctrl+F5
; and Ctrl+F6 are theirs; their folder goes only when it is empty.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  !insertmacro TUTOR_UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\tutor\captures"
  RMDir "$LOCALAPPDATA\tutor"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
