; The Windows installer of Marvoli, made with makensis on the build machine:
;   makensis -DSOURCE_DIR=<folder with marvoli.exe, update.exe, marvoli.conf>
;            -DOUTPUT=<installer .exe> -DTARGET=amd64-unicode|x86-unicode
;            -DVERSION=<version> marvoli.nsi
; It installs for the current user only, into a folder the user owns, so that
; the updater can replace the client without elevation.

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Marvoli"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE_DIR}\marvoli.exe"
  File "${SOURCE_DIR}\update.exe"
  ; The user's own settings survive a reinstall.
  SetOverwrite off
  File "${SOURCE_DIR}\marvoli.conf"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\marvoli.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\marvoli.exe"
  Delete "$INSTDIR\update.exe"
  Delete "$INSTDIR\marvoli.conf"
  ; What an interrupted update may have left beside the client.
  Delete "$INSTDIR\marvoli.exe.part*"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the user's is left in it; the same for the per-user
  ; programs folder, which the installation may have been the first to make.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
