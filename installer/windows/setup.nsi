; The launcher's Windows setup: HalvoraGames-Setup-<version>.exe.
;
; Made by scripts/package-windows with makensis (amd64-unicode), which passes:
;   VERSION       the launcher's version ("1.0.15")
;   FILE_VERSION  four numbers for the version resource ("1.0.15.16")
;   FILE_LIST     an include file of `File` lines, one per staged file, that unpack the
;                 files below NEW_FILES (a folder beside them)
;   PLACE_LIST    an include file of `CreateDirectory` and `PLACE_FILE` lines moving
;                 them from there into $INSTDIR
;   DELETE_LIST   an include file of `Delete`/`RMDir` lines removing them again
;   ICON          the launcher's icon (.ico)
;   OUT_FILE      the setup program to write
;
; Switches (docs/INSTALLERS.md): /VERYSILENT /SUPPRESSMSGBOXES /NORESTART
; /CLOSEAPPLICATIONS /RELAUNCH=1 /LOG=<file> /DIR=<folder>, as the launcher's
; self-update passes them; without them it is an ordinary interactive setup. Any other
; switch is refused (exit code 2) so that a mistyped switch never installs somewhere
; unexpected. The log holds one line per step: "YYYY-MM-DD HH:MM:SS.mmm message" (UTC),
; and a failure's last line is "Setup failed: " and the reason.
;
; Exit codes: 0 installed; 1 cancelled or failed (the log says why); 2 a bad switch.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include x64.nsh

!define PRODUCT "Halvora Games Launcher"
!define PUBLISHER "Halvora Games"
!define EXECUTABLE "cvn_launcher.exe"
!define UNINSTALLER "uninstall.exe"
; Where the files are unpacked before they are moved into place.
!define NEW_FILES "$INSTDIR\.setup-new"
; Apps & features entry, per machine.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HalvoraGamesLauncher"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; What the launcher's "start with Windows" setting creates (the platform layer's autostart).
!define AUTOSTART_TASK "CorvaneGames Launcher"
!define AUTOSTART_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define AUTOSTART_RUN_VALUE "CorvaneGames"
; Window titles of a running launcher: the host's first title, then the shell's.
!define WINDOW_TITLE_HOST "cvn_launcher"
!define WINDOW_TITLE_SHELL "Halvora Games"
; How long a running launcher gets to end by itself before its window is asked to close,
; and in all before the setup gives up (in 250 ms steps).
!define ASK_TO_CLOSE_AFTER 8
!define CLOSE_WAIT_STEPS 80

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var LogPath
Var Relaunch
Var QuietBoxes
Var Arguments
Var Argument

; ---- shared helpers (installer and uninstaller) -------------------------------------

; Appends "YYYY-MM-DD HH:MM:SS.mmm <message>" (UTC) to the /LOG file, when one was named.
!macro DEFINE_LOG prefix
Function ${prefix}WriteLog
    Exch $0 ; the message
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    Push $9
    DetailPrint "$0"
    ${If} $LogPath != ""
        ; SYSTEMTIME: year, month, day of the week, day, hour, minute, second, millisecond
        System::Call '*(&i2, &i2, &i2, &i2, &i2, &i2, &i2, &i2) p .r9'
        System::Call 'kernel32::GetSystemTime(p r9)'
        System::Call '*$9(&i2 .r1, &i2 .r2, &i2, &i2 .r3, &i2 .r4, &i2 .r5, &i2 .r6, &i2 .r7)'
        System::Free $9
        IntFmt $2 "%02u" $2
        IntFmt $3 "%02u" $3
        IntFmt $4 "%02u" $4
        IntFmt $5 "%02u" $5
        IntFmt $6 "%02u" $6
        IntFmt $7 "%03u" $7
        ClearErrors
        FileOpen $8 "$LogPath" a
        ${IfNot} ${Errors}
            FileSeek $8 0 END
            FileWrite $8 "$1-$2-$3 $4:$5:$6.$7 $0$\r$\n"
            FileClose $8
        ${EndIf}
    ${EndIf}
    Pop $9
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_LOG ""
!insertmacro DEFINE_LOG "un."
!define Log "!insertmacro LOG"
!macro LOG message
    Push "${message}"
    !ifdef __UNINSTALL__
        Call un.WriteLog
    !else
        Call WriteLog
    !endif
!macroend

; Takes the next argument off $Arguments into $Argument, as the command line's rules
; split it: blanks separate arguments, double quotes group blanks and are removed.
!macro DEFINE_NEXT_ARGUMENT prefix
Function ${prefix}NextArgument
    Push $0
    Push $1
    StrCpy $Argument ""
    StrCpy $1 0 ; inside quotes
    ${Do}
        StrCpy $0 $Arguments 1
        ${If} $0 == " "
        ${OrIf} $0 == "$\t"
            StrCpy $Arguments $Arguments "" 1
        ${Else}
            ${ExitDo}
        ${EndIf}
    ${Loop}
    ${Do}
        StrCpy $0 $Arguments 1
        ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
        StrCpy $Arguments $Arguments "" 1
        ${If} $0 == '"'
            IntOp $1 1 - $1
        ${ElseIf} $1 == 0
        ${AndIf} $0 == " "
            ${ExitDo}
        ${ElseIf} $1 == 0
        ${AndIf} $0 == "$\t"
            ${ExitDo}
        ${Else}
            StrCpy $Argument "$Argument$0"
        ${EndIf}
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_NEXT_ARGUMENT ""
!insertmacro DEFINE_NEXT_ARGUMENT "un."

; Reads the switches both programs take. Sets $LogPath, $Relaunch, $QuietBoxes and,
; in the setup, $INSTDIR for /DIR; turns on silent mode for /VERYSILENT. A switch it does
; not know ends the program with exit code 2 and says which, in the log too: the first
; pass only looks for /LOG, so the log is known wherever the switches stand.
!macro DEFINE_READ_SWITCHES prefix
Function ${prefix}ReadSwitches
    Push $0
    Push $1
    Push $2
    StrCpy $LogPath ""
    StrCpy $Relaunch 0
    StrCpy $QuietBoxes 0
    ${For} $2 1 2
        ${GetParameters} $Arguments
        ${Do}
            Call ${prefix}NextArgument
            ${IfThen} $Argument == "" ${|} ${ExitDo} ${|}
            ; The name is what comes before "="; the comparisons ignore letter case.
            StrCpy $0 0
            ${Do}
                StrCpy $1 $Argument 1 $0
                ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
                ${IfThen} $1 == "=" ${|} ${ExitDo} ${|}
                IntOp $0 $0 + 1
            ${Loop}
            StrCpy $1 $Argument $0          ; name
            IntOp $0 $0 + 1
            StrCpy $0 $Argument "" $0       ; value (empty without "=")
            ${If} $2 == 1
                ${If} $1 == "/LOG"
                    Push $0
                    Call ${prefix}IsAbsolutePath
                    Pop $1
                    ${If} $1 == 1
                        StrCpy $LogPath $0
                        Delete $LogPath ; each run's log is made anew
                    ${EndIf}
                ${EndIf}
                ${Continue}
            ${EndIf}
            ${If} $1 == "/VERYSILENT"
            ${OrIf} $1 == "/S"              ; the setup engine's own silent switch
                SetSilent silent
            ${ElseIf} $1 == "/SUPPRESSMSGBOXES"
                StrCpy $QuietBoxes 1
            ${ElseIf} $1 == "/NORESTART"
                ; nothing this setup installs needs a restart
            ${ElseIf} $1 == "/CLOSEAPPLICATIONS"
                ; a running launcher is always closed before its files are replaced
            ${ElseIf} $1 == "/RELAUNCH"
                ${If} $0 == "1"
                    StrCpy $Relaunch 1
                ${ElseIf} $0 != "0"
                    Push "/RELAUNCH takes 0 or 1: $Argument"
                    Call ${prefix}RefuseArguments
                ${EndIf}
            ${ElseIf} $1 == "/LOG"
                ${IfThen} $LogPath == "" ${|} Push "/LOG needs the absolute path of a file: $Argument" ${|}
                ${IfThen} $LogPath == "" ${|} Call ${prefix}RefuseArguments ${|}
        !if "${prefix}" == ""
            ${ElseIf} $1 == "/DIR"
                Push $0
                Call ${prefix}IsAbsolutePath
                Pop $1
                ${IfThen} $1 != 1 ${|} Push "/DIR needs the absolute path of a folder: $Argument" ${|}
                ${IfThen} $1 != 1 ${|} Call ${prefix}RefuseArguments ${|}
                StrCpy $INSTDIR $0
            ${ElseIf} $1 == "/D"
                ; The setup engine's own folder switch: last, unquoted, the rest of the
                ; line (blanks included) is the folder, which the engine has already taken.
                ${ExitDo}
        !else
            ${ElseIf} $1 == "_?"
                ; The uninstaller's own folder switch, added when it runs from a copy:
                ; last, unquoted, the rest of the line is the folder.
                ${ExitDo}
        !endif
            ${Else}
                Push "unknown switch: $Argument"
                Call ${prefix}RefuseArguments
            ${EndIf}
        ${Loop}
    ${Next}
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Function ${prefix}RefuseArguments
    Exch $0
    Push "Setup failed: $0"
    Call ${prefix}WriteLog
    ${IfNot} ${Silent}
        MessageBox MB_ICONSTOP|MB_OK "$0$\r$\n$\r$\nThe switches are /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /RELAUNCH=1 /LOG=<file> /DIR=<folder>." /SD IDOK
    ${EndIf}
    SetErrorLevel 2
    Quit
FunctionEnd

; Pushes 1 when the path on the stack is absolute ("C:\..." or "\\server\..."), else 0.
Function ${prefix}IsAbsolutePath
    Exch $0
    Push $1
    StrCpy $1 $0 2 1
    ${If} $1 == ":\"
        StrCpy $0 1
    ${Else}
        StrCpy $1 $0 2
        ${IfThen} $1 == "\\" ${|} StrCpy $0 1 ${|}
        ${IfThen} $1 != "\\" ${|} StrCpy $0 0 ${|}
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro DEFINE_READ_SWITCHES ""
!insertmacro DEFINE_READ_SWITCHES "un."

; Waits for a running launcher to end: first on its own (the self-update ends the
; launcher right after starting the setup), then after asking its window to close
; (WM_CLOSE). Leaves the error flag set when it is still running.
!macro DEFINE_CLOSE_LAUNCHER prefix
Function ${prefix}LauncherIsRunning ; pushes 1 while the launcher's executable is in use
    Push $0
    ClearErrors
    ; A running program's file cannot be opened for writing.
    FileOpen $0 "$INSTDIR\${EXECUTABLE}" a
    ${If} ${Errors}
        StrCpy $0 1
    ${Else}
        FileClose $0
        StrCpy $0 0
    ${EndIf}
    Exch $0
FunctionEnd

Function ${prefix}CloseRunningLauncher
    Push $0
    Push $1
    ClearErrors
    ${IfNot} ${FileExists} "$INSTDIR\${EXECUTABLE}"
        Goto done
    ${EndIf}
    ${For} $1 1 ${CLOSE_WAIT_STEPS}
        Call ${prefix}LauncherIsRunning
        Pop $0
        ${IfThen} $0 == 0 ${|} Goto done ${|}
        ${If} $1 == ${ASK_TO_CLOSE_AFTER}
            ${Log} "asking the running launcher to close"
            FindWindow $0 "" "${WINDOW_TITLE_SHELL}"
            ${IfThen} $0 <> 0 ${|} SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000 ${|}
            FindWindow $0 "" "${WINDOW_TITLE_HOST}"
            ${IfThen} $0 <> 0 ${|} SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000 ${|}
        ${EndIf}
        Sleep 250
    ${Next}
    SetErrors
done:
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_LAUNCHER ""
!insertmacro DEFINE_CLOSE_LAUNCHER "un."

; Stops with "Setup failed: <reason>" in the log (and a box when interactive and boxes
; are allowed). With /RELAUNCH=1 the launcher that was there is started again, so the
; player is not left without one (it then reports the failed update).
!macro FAIL reason
    ${Log} "Setup failed: ${reason}"
    ${If} $QuietBoxes == 0
        MessageBox MB_ICONSTOP|MB_OK "${reason}" /SD IDOK
    ${EndIf}
    ${If} $Relaunch == 1
    ${AndIf} ${FileExists} "$INSTDIR\${EXECUTABLE}"
        SetOutPath "$INSTDIR"
        Exec '"$INSTDIR\${EXECUTABLE}"'
        ${Log} "started the launcher that was installed"
    ${EndIf}
    SetErrorLevel 1
    Quit
!macroend

; Moves one unpacked file (its path below the launcher's folder) into place.
!macro PLACE_FILE relative
    ClearErrors
    Delete "$INSTDIR\${relative}"
    Rename "${NEW_FILES}\${relative}" "$INSTDIR\${relative}"
    ${If} ${Errors}
        !insertmacro FAIL "Cannot replace $INSTDIR\${relative}."
    ${EndIf}
!macroend

; ---- the installer --------------------------------------------------------------------

Function .onInit
    SetRegView 64
    SetShellVarContext all
    Call ReadSwitches
    ${Log} "${PRODUCT} ${VERSION} setup started"
FunctionEnd

Function .onInstFailed
    ${Log} "setup failed"
FunctionEnd

Section "Launcher"
    SetRegView 64
    SetShellVarContext all
    ${Log} "installing into $INSTDIR"

    ${If} ${FileExists} "$INSTDIR"
    ${AndIfNot} ${FileExists} "$INSTDIR\*.*"
        !insertmacro FAIL "The install folder $INSTDIR is a file, not a folder."
    ${EndIf}

    Call CloseRunningLauncher
    ${If} ${Errors}
        !insertmacro FAIL "The launcher in $INSTDIR is still running and did not close; close it and run the setup again."
    ${EndIf}

    ClearErrors
    CreateDirectory "$INSTDIR"
    ${If} ${Errors}
        !insertmacro FAIL "Cannot create the install folder $INSTDIR."
    ${EndIf}
    ; Every file is unpacked beside the launcher first, which is most of the setup's
    ; time, and only then moved into place, file by file with a rename each: a setup
    ; stopped while unpacking leaves the launcher as it was, and the next setup starts
    ; the unpacking afresh.
    RMDir /r "${NEW_FILES}"
    ClearErrors
    !include "${FILE_LIST}"
    ; (The unpacking leaves the working folder inside the folder it removes after.)
    SetOutPath "$INSTDIR"
    ${If} ${Errors}
        RMDir /r "${NEW_FILES}"
        !insertmacro FAIL "Cannot write the launcher's files in $INSTDIR."
    ${EndIf}
    !include "${PLACE_LIST}"
    RMDir /r "${NEW_FILES}"

    ClearErrors
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ${If} ${Errors}
        !insertmacro FAIL "Cannot write the uninstaller in $INSTDIR."
    ${EndIf}
    ${Log} "files written"

    CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXECUTABLE}" "" "$INSTDIR\${EXECUTABLE}" 0
    ${Log} "Start-menu shortcut created"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXECUTABLE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /VERYSILENT'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    ${Log} "registered under Apps & features ($0 KB)"

    ${Log} "${PRODUCT} ${VERSION} installed"
    ${If} $Relaunch == 1
        ; Started from the folder it lives in, as the shortcut starts it.
        SetOutPath "$INSTDIR"
        Exec '"$INSTDIR\${EXECUTABLE}"'
        ${Log} "launcher started again"
    ${EndIf}
SectionEnd

; ---- the uninstaller ------------------------------------------------------------------
; Removes exactly what the setup put there, the shortcut, the autostart entries and the
; Apps & features entry. Never a game folder nor the player's data folder, even when
; they lie inside the install folder: the folder itself goes only when it is empty.

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    Call un.ReadSwitches
    ${Log} "${PRODUCT} ${VERSION} uninstall started"
FunctionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Call un.CloseRunningLauncher
    ${If} ${Errors}
        !insertmacro FAIL "The launcher in $INSTDIR is still running and did not close; close it and run the uninstaller again."
    ${EndIf}

    !include "${DELETE_LIST}"
    RMDir /r "${NEW_FILES}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"

    Delete "${SHORTCUT}"
    ; The autostart entries belong to the player who turned the setting on: the task is
    ; per machine, the old Run value per user (the uninstaller runs for that player).
    nsExec::Exec 'schtasks /delete /tn "${AUTOSTART_TASK}" /f'
    Pop $0
    DeleteRegValue HKCU "${AUTOSTART_RUN_KEY}" "${AUTOSTART_RUN_VALUE}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Log} "${PRODUCT} uninstalled"
SectionEnd
