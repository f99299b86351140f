@ECHO OFF
REM ratiomon-nightly.cmd [BOARD-FOLDER]: one night of ratiomon over the board in BOARD-FOLDER
REM (the current folder when none is given), from Task Scheduler, the board's event or by hand.
REM Keep it beside ratiomon.exe, in the folder the ZIP was unpacked into.
REM
REM  1. In the board's folder it makes logs\ and keeps the user file as it was before the run
REM     in logs\BEFORE.DAT (the only undo there is: copy it back over the user file while the
REM     board is down).
REM  2. It runs ratiomon with its input from NUL and its output (the final screen and the
REM     cause line of a failed run) in logs\RATIOMON.OUT.
REM  3. It files the night in logs\ under the run date of the log's header (never under
REM     %%DATE%%, whose form follows the region), as YYYY-MM-DD:
REM       status 0        DATE.LOG and DATE.OUT
REM       status 3        DATE-WARNING.LOG and DATE-WARNING.OUT (a warning: read the .OUT)
REM       any other       DATE-FAILED.OUT, with DATE-FAILED.LOG when the run wrote a new log
REM     A night without a new log has no run date: its output is kept as UNDATED-FAILED.OUT.
REM     A name already taken gets -2, -3, ... : no dated copy is ever overwritten. A
REM     RATIOUNF.LOG left in the board's folder (the log of a run that was cut off) is moved
REM     into logs\ as DATE-RATIOUNF.LOG. One line per night is added to logs\NIGHTS.TXT.
REM  4. It ends with ratiomon's own status, for Task Scheduler's "Last Run Result"; on any
REM     status but 0 it also writes the run's output to its standard error.
REM
REM A task for 4:30 every night, run as the board's Windows user whether or not that user is
REM logged on (without /ru the task runs only while its user is logged on; /rp * asks for the
REM password). A task sees no mapped drive letters: give a network folder as \\SERVER\SHARE.
REM
REM   schtasks /create /tn ratiomon /sc daily /st 04:30 /ru BBS /rp * ^
REM   /tr "C:\RATIOMON\ratiomon-nightly.cmd D:\BBS"
SETLOCAL ENABLEEXTENSIONS DISABLEDELAYEDEXPANSION
SET "ME=ratiomon-nightly"
SET "PROGRAM=%~dp0ratiomon.exe"
IF NOT EXIST "%PROGRAM%" GOTO noprogram
SET "BOARD=%~1"
IF "%BOARD%"=="" SET "BOARD=."
REM PUSHD, not CD /D: it also takes a \\SERVER\SHARE folder, on a drive letter of its own.
IF NOT EXIST "%BOARD%\" GOTO noboard
VERIFY >NUL
PUSHD "%BOARD%"
IF ERRORLEVEL 1 GOTO noboard
IF NOT EXIST "logs\" MD logs 2>NUL
IF NOT EXIST "logs\" GOTO nologs

REM The user file is line 1 of RATIOMON.CFG (FOR /F skips a line that starts with ";").
REM Copied to a new name and then renamed, so that a copy cut short (a full disk) never
REM replaces the last good one; without it, no run.
SET "USERFILE="
IF EXIST RATIOMON.CFG FOR /F "usebackq delims=" %%L IN ("RATIOMON.CFG") DO IF NOT DEFINED USERFILE SET "USERFILE=%%L"
IF NOT DEFINED USERFILE GOTO keptuserfile
IF NOT EXIST "%USERFILE%" GOTO keptuserfile
COPY /B /Y "%USERFILE%" logs\BEFORE.NEW >NUL 2>&1
IF ERRORLEVEL 1 GOTO nocopy
MOVE /Y logs\BEFORE.NEW logs\BEFORE.DAT >NUL 2>&1
IF ERRORLEVEL 1 GOTO nocopy
:keptuserfile

REM The log's size and time as they were, to tell afterwards whether this run wrote a new one:
REM a run stopped before it opens the log leaves the last one in place.
SET "WAS=none"
IF EXIST RATIOMON.LOG FOR %%F IN (RATIOMON.LOG) DO SET "WAS=%%~zF %%~tF"

"%PROGRAM%" < NUL > logs\RATIOMON.OUT 2>&1
REM Every status but 0 is a night to look at. IF ERRORLEVEL 1 would miss the negative status
REM of a run stopped by Ctrl-C or a closed window (STATUS_CONTROL_C_EXIT).
SET "STATUS=%ERRORLEVEL%"

REM A run that ended with 0 or 3 wrote its log; after any other status the log is new when
REM its size or time changed (times to the minute: a failed run within the minute of the
REM last one that left a log of the same size is taken to have written none).
SET "NEWLOG=no"
IF NOT EXIST RATIOMON.LOG GOTO checkedlog
IF "%STATUS%"=="0" GOTO newlog
IF "%STATUS%"=="3" GOTO newlog
SET "IS=none"
FOR %%F IN (RATIOMON.LOG) DO SET "IS=%%~zF %%~tF"
IF "%IS%"=="%WAS%" GOTO checkedlog
:newlog
SET "NEWLOG=yes"
:checkedlog

REM The header's last ten characters are the run date, MM-DD-YYYY.
SET "RUNDATE=UNDATED"
IF "%NEWLOG%"=="no" GOTO dated
SET "HEADER="
FOR /F "usebackq delims=" %%L IN ("RATIOMON.LOG") DO IF NOT DEFINED HEADER SET "HEADER=%%L"
IF NOT DEFINED HEADER GOTO dated
IF NOT "%HEADER:~-20,10%"=="RUN DATE: " GOTO dated
SET "LOGDATE=%HEADER:~-10%"
IF NOT "%LOGDATE:~2,1%%LOGDATE:~5,1%"=="--" GOTO dated
SET "RUNDATE=%LOGDATE:~6,4%-%LOGDATE:~0,2%-%LOGDATE:~3,2%"
:dated

SET "NAME=%RUNDATE%"
SET "VERDICT=good"
IF "%STATUS%"=="0" GOTO named
SET "NAME=%RUNDATE%-WARNING"
SET "VERDICT=a warning"
IF "%STATUS%"=="3" GOTO named
SET "NAME=%RUNDATE%-FAILED"
SET "VERDICT=failed"
IF "%STATUS%"=="-1073741510" SET "VERDICT=stopped by Ctrl-C or a closed window"
:named

REM The first free name: neither NAME.LOG nor NAME.OUT may exist yet.
SET "FREE=%NAME%"
SET "NUMBER=1"
:findfree
IF NOT EXIST "logs\%FREE%.LOG" IF NOT EXIST "logs\%FREE%.OUT" GOTO found
SET /A NUMBER+=1
SET "FREE=%NAME%-%NUMBER%"
GOTO findfree
:found
SET "NAME=%FREE%"

COPY /B /Y logs\RATIOMON.OUT "logs\%NAME%.OUT" >NUL
SET "KEPT=logs\%NAME%.OUT"
IF "%NEWLOG%"=="no" GOTO keptlog
COPY /B /Y RATIOMON.LOG "logs\%NAME%.LOG" >NUL
SET "KEPT=logs\%NAME%.LOG, %KEPT%"
:keptlog

IF NOT EXIST RATIOUNF.LOG GOTO keptunfinished
SET "UNFINISHED=%RUNDATE%-RATIOUNF"
SET "NUMBER=1"
:findunfinished
IF NOT EXIST "logs\%UNFINISHED%.LOG" GOTO foundunfinished
SET /A NUMBER+=1
SET "UNFINISHED=%RUNDATE%-RATIOUNF-%NUMBER%"
GOTO findunfinished
:foundunfinished
MOVE /Y RATIOUNF.LOG "logs\%UNFINISHED%.LOG" >NUL
IF NOT ERRORLEVEL 1 SET "KEPT=%KEPT%, logs\%UNFINISHED%.LOG"
:keptunfinished

>>logs\NIGHTS.TXT ECHO %NAME%: status %STATUS% (%VERDICT%): %KEPT%
IF "%STATUS%"=="0" GOTO end
>&2 ECHO %ME%: the night in %CD% ended with status %STATUS% (%VERDICT%); kept %KEPT%
>&2 TYPE logs\RATIOMON.OUT
GOTO end

:noprogram
>&2 ECHO %ME%: no ratiomon.exe beside this script: keep it in the folder of ratiomon.exe
EXIT /B 1
:noboard
>&2 ECHO %ME%: cannot change to the board's folder %BOARD%
EXIT /B 1
:nologs
>&2 ECHO %ME%: cannot make logs\ in %CD%
SET "STATUS=1"
GOTO end
:nocopy
IF EXIST logs\BEFORE.NEW DEL logs\BEFORE.NEW
>&2 ECHO %ME%: cannot keep a copy of %USERFILE% in %CD%\logs: no run tonight
SET "STATUS=1"
GOTO end

:end
POPD
ENDLOCAL & EXIT /B %STATUS%
