; The Windows installer of Marvoli, made with makensis on the build machine
; (cmake/packaging.cmake passes every define):
;   makensis -INPUTCHARSET UTF8 -DSOURCE_DIR=<folder with marvoli.exe, update.exe, marvoli.conf>
;            -DOUTPUT=<installer .exe> -DTARGET=amd64-unicode|x86-unicode -DICON=<marvoli.ico>
;            -DVERSION=<version text> -DVERSION_NUMBERS=<a.b.c.d> -DVERSION_MAJOR=<a> -DVERSION_MINOR=<b>
;            -DPRODUCT=<name> -DPUBLISHER=<name> -DCOPYRIGHT=<text> marvoli.nsi
; It installs for the current user only, into a folder the user owns, so that
; the updater can replace the client without elevation. It speaks Simplified
; Chinese, the product's language.

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"
; A file that cannot be written fails the installation: never "done" over an old program.
AllowSkipFiles off

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\marvoli.exe"
!define MUI_FINISHPAGE_RUN_TEXT "运行 ${PRODUCT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
; The system's dialog face, which a Chinese Windows maps to its Chinese font
; (the language file names 宋体 itself, which not every system has by that name).
SetFont /LANG=${LANG_SIMPCHINESE} "MS Shell Dlg" 9

; The installer's own version resource (the uninstaller is written from it).
VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${COPYRIGHT}"

; A running program's file cannot be opened for writing, nor replaced or
; deleted. Before the files are touched, the installer and the uninstaller
; look for such a program of this install folder: the user is asked to close
; it (retry or cancel); a silent run asks its windows to close, after three
; seconds ends it, and fails if its file is still held after eight. Only the
; programs of this folder are ended, known by their full path: a program of
; the same name elsewhere is another installation's. The functions exist once
; for each, as the uninstaller can only call its own.
!macro RUNNING_PROGRAM_FUNCTIONS un
  ; Ends the processes that run $INSTDIR\marvoli.exe or $INSTDIR\update.exe:
  ; with $R4 = 0 by asking their windows to close, as the close box does, else
  ; at once. Uses $0 to $9.
  Function ${un}end_folder_programs
    System::Alloc 16384  ; room for 4096 process ids
    Pop $0
    System::Call 'kernel32::K32EnumProcesses(p r0, i 16384, *i .r1) i .r2'
    ${If} $2 <> 0
      IntOp $1 $1 / 4
      StrCpy $3 0
      ${DoWhile} $3 < $1
        IntOp $4 $3 * 4
        IntPtrOp $4 $0 + $4
        System::Call '*$4(i .r5)'
        ; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x1001, i 0, i r5) p .r6'
        ${If} $6 P<> 0
          StrCpy $7 ""
          System::Call 'kernel32::QueryFullProcessImageNameW(p r6, i 0, w .r7, *i ${NSIS_MAX_STRLEN})'
          ; == compares without case, as the file system does.
          ${If} $7 == "$INSTDIR\marvoli.exe"
          ${OrIf} $7 == "$INSTDIR\update.exe"
            ${If} $R4 = 0
              StrCpy $8 0
              ${Do}
                System::Call 'user32::FindWindowExW(p 0, p r8, p 0, p 0) p .r8'
                ${If} $8 P= 0
                  ${Break}
                ${EndIf}
                System::Call 'user32::GetWindowThreadProcessId(p r8, *i .r9)'
                ${If} $9 = $5
                  System::Call 'user32::PostMessageW(p r8, i ${WM_CLOSE}, p 0, p 0)'
                ${EndIf}
              ${Loop}
            ${Else}
              System::Call 'kernel32::TerminateProcess(p r6, i 1)'
            ${EndIf}
          ${EndIf}
          System::Call 'kernel32::CloseHandle(p r6)'
        ${EndIf}
        IntOp $3 $3 + 1
      ${Loop}
    ${EndIf}
    System::Free $0
  FunctionEnd

  ; $R0 becomes $R1 (a file name in $INSTDIR) when that file is held.
  Function ${un}note_held_file
    ${If} ${FileExists} "$INSTDIR\$R1"
      ClearErrors
      FileOpen $R2 "$INSTDIR\$R1" a
      ${If} ${Errors}
        StrCpy $R0 $R1
      ${Else}
        FileClose $R2
      ${EndIf}
    ${EndIf}
  FunctionEnd

  ; $R0: the first held program of the install folder, or "".
  Function ${un}running_program
    StrCpy $R0 ""
    StrCpy $R1 "update.exe"
    Call ${un}note_held_file
    StrCpy $R1 "marvoli.exe"
    Call ${un}note_held_file
  FunctionEnd

  Function ${un}close_running_programs
    StrCpy $R3 0  ; tenths of a second a silent run has waited
    ${Do}
      Call ${un}running_program
      ${If} $R0 == ""
        Return
      ${EndIf}
      ${IfNot} ${Silent}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
          "${PRODUCT} 正在运行（$INSTDIR\$R0）。$\r$\n请先关闭它，再点击“重试”；点击“取消”退出。" \
          IDRETRY next
        SetErrorLevel 1
        Quit
      ${ElseIf} $R3 == 0
        StrCpy $R4 0
        Call ${un}end_folder_programs
      ${ElseIf} $R3 == 30
        StrCpy $R4 1
        Call ${un}end_folder_programs
      ${ElseIf} $R3 >= 80
        SetErrorLevel 2
        Abort "${PRODUCT} 仍在运行，无法替换或删除 $INSTDIR\$R0。"
      ${EndIf}
      Sleep 100
      IntOp $R3 $R3 + 1
      next:
    ${Loop}
  FunctionEnd
!macroend
!insertmacro RUNNING_PROGRAM_FUNCTIONS ""
!insertmacro RUNNING_PROGRAM_FUNCTIONS "un."

Section "Install"
  SetShellVarContext current
  Call close_running_programs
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\marvoli.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the system's list of programs shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.close_running_programs
  Delete "$INSTDIR\marvoli.exe"
  Delete "$INSTDIR\update.exe"
  ; The entry and the uninstaller stay while a program is left, so that the
  ; user can uninstall again once it has ended.
  ${If} ${FileExists} "$INSTDIR\marvoli.exe"
  ${OrIf} ${FileExists} "$INSTDIR\update.exe"
    SetErrorLevel 2
    Abort "无法删除 $INSTDIR 中的程序。"
  ${EndIf}
  Delete "$INSTDIR\marvoli.conf"
  ; What an interrupted update may have left beside the client.
  Delete "$INSTDIR\marvoli.exe.part*"
  ; The previous client an update keeps until the new one has come up, and its notes.
  Delete "$INSTDIR\marvoli-previous.exe"
  Delete "$INSTDIR\marvoli-undone.exe"
  Delete "$INSTDIR\marvoli-update-pending*"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when nothing of the user's is left in it; the same for the per-user
  ; programs folder, which the installation may have been the first to make.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
