// What a sysop reads on standard error: the cause of each kind of failure, the preview's
// warnings, and the note about a small terminal, word for word, as each system's sysop reads
// them; and the cause lines wrapped to a console's width.

#include "run/diagnosis/cause_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/config_line_reader.h"

namespace ratiomon {
namespace {

using Teller = CauseText::Teller;

const std::vector<std::string> kGoodLines = {"USERS.DAT", "NOTE", "10", "10", "20", "50"};

// A diagnosis of a run that loaded the usual settings and failed at `step`, in record 7.
RunDiagnosis failedAt(RunStep step, FailureKind kind, std::string reason = "") {
  RunDiagnosis diagnosis;
  diagnosis.fault = RunDiagnosis::Fault{step, kind, std::move(reason)};
  // A run that cannot open the configuration has read nothing, so for openConfig the trace, the
  // settings and the record number stay at their defaults. For a later step the load is over, and
  // the diagnosis must look like that of a finished load, or the cause would lack the path and the
  // levels it quotes.
  if (step != RunStep::openConfig) {
    // Six lines taken stands for a complete load. A smaller count would make the diagnosis look
    // like a load that stopped on the way.
    diagnosis.config.taken = 6;
    for (std::size_t line = 0; line < kGoodLines.size(); ++line) {
      // The slots are assigned, not appended, so they must be there as soon as the diagnosis is
      // constructed.
      diagnosis.config.lines[line] = kGoodLines[line];
    }
    // The settings take the same order as the lines, with the numbers already converted: 10, 10,
    // 20 and 50 are the last four entries of kGoodLines. Change one and the other must follow, as
    // nothing here parses the text.
    diagnosis.settings = {"USERS.DAT", "NOTE", 10, 10, 20, 50};
    // Set for later steps whether or not they deal with a record. The expected texts for the log
    // or the journal name no record, so those cases also show that the 7 does not slip into a
    // cause where it means nothing.
    diagnosis.recordNumber = 7;
  }
  return diagnosis;
}

// A diagnosis of a load that read `lines` and then failed; when the kind is one of converting
// a number, the last of them is the line that could not be converted.
RunDiagnosis loadFailed(FailureKind kind, const std::vector<std::string>& lines) {
  RunDiagnosis diagnosis;
  diagnosis.fault = RunDiagnosis::Fault{RunStep::loadSettings, kind, ""};
  // In these two kinds a line was read but its number could not be converted. In the other kinds
  // `lines` holds just what was read before the failure, and no text of the failing line is at
  // hand.
  const bool converting = kind == FailureKind::overflow || kind == FailureKind::typeMismatch;
  diagnosis.config.taken = static_cast<int>(lines.size()) - (converting ? 1 : 0);
  // The line that failed is stored too, in the slot just behind the taken ones, because the cause
  // quotes it: "40000%" above lands in lines[3] while the count is 3.
  for (std::size_t line = 0; line < lines.size(); ++line) {
    diagnosis.config.lines[line] = lines[line];
  }
  return diagnosis;
}

// Works on its own copy, so one diagnosis such as missingFile can serve several cases with
// different paths. Only the loaded setting changes and lines[0] keeps "USERS.DAT"; as the expected
// causes quote the new path, they must take it from the settings.
RunDiagnosis withPath(RunDiagnosis diagnosis, const std::string& path) {
  diagnosis.settings.userFilePath = path;
  return diagnosis;
}

// The host is handed to each call as a value, not taken from the system the test was built on, so
// the words of both systems are checked wherever the test runs. The tests tell the two apart by
// `dosPaths`.
constexpr HostConventions kUnix = HostConventions::unix();
constexpr HostConventions kWindows = HostConventions::windows();

// The words for each system: `windows` unset where a Windows sysop reads the same as a Unix one.
struct HostTexts {
  std::string unix;
  std::optional<std::string> windows = std::nullopt;
  // Falls back to the Unix words when `windows` is unset, so a case with one text demands the same
  // words on both systems. The result refers into this object and must not outlive it.
  const std::string& on(const HostConventions& host) const {
    // Both branches are const std::string lvalues, so the reference returned is to a member. If
    // one of them became another type, the conditional would make a temporary and the reference
    // would dangle.
    return host.dosPaths && windows ? *windows : unix;
  }
};

RunDiagnosis withLevels(RunDiagnosis diagnosis, float leech, float restore, float exempt) {
  diagnosis.settings.leechLevel = leech;
  diagnosis.settings.restoreLevel = restore;
  diagnosis.settings.exemptLevel = exempt;
  return diagnosis;
}

// Fits only a diagnosis whose path is still "USERS.DAT". A case that changes the path through
// withPath or withLine1 has to spell out the whole phrase with its own path.
const std::string kUserFile = "the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG)";
// Has neither a leading separator nor a final period, because it is joined in two ways: after "; "
// where line feeds were found, and after "if the file has Unix line ends " where a line was too
// long to tell.
const std::string kCrLf =
    "end every line with CR LF, for example with unix2dos RATIOMON.CFG (from the package "
    "dos2unix)";
// The parentheses matter to whoever types the command: PowerShell then reads the whole file before
// Set-Content opens the same name for writing. Without them the file would still be open for
// reading when it is to be replaced.
const std::string kWindowsCrLf =
    "end every line with CR LF, for example in PowerShell with (Get-Content RATIOMON.CFG) | "
    "Set-Content RATIOMON.CFG";

// Compares whole strings, so a changed comma in a cause fails here as much as a changed fact. Each
// diagnosis is put together by hand and nothing is opened, which lets a full disk or a Windows
// error be told on either system.
TEST(CauseTextTest, EachFailureIsNamedByItsFileOrLineOnEitherSystem) {
  // `teller` is part of the case because the same diagnosis can need other words when a preview
  // tells it than when a run does.
  struct Case {
    const char* what;
    RunDiagnosis diagnosis;
    Teller teller;
    HostTexts text;
  };
  // Used for both tellers on purpose. A run creates a missing user file, so "not found" in a run
  // means that even creating it failed, and the cause blames a folder on the path. A preview
  // creates nothing, so there the same kind means only that the file is missing, and the cause
  // says what a run would do.
  const RunDiagnosis missingFile =
      failedAt(RunStep::openUserFile, FailureKind::fileNotFound, "No such file or directory");
  // The reason is in Windows' words but is told to a Unix reader as well. The cause passes the
  // system's words on as they were recorded, and only the hints around them depend on the host.
  const RunDiagnosis badName =
      failedAt(RunStep::openUserFile, FailureKind::pathFileAccess,
               "The filename, directory name, or volume label syntax is incorrect");
  // Where several hints fit one path their order is fixed too: the byte order mark or the double
  // quotes come first, and the advice on DOS paths follows, for Unix only. Bytes that are not
  // printable, and the double quote, are shown as \x and two digits, while a backslash stands as
  // it is. A lone double quote gets no hint on quotes, since a quoted path needs one at each end.
  // When the reason is empty, the words for the failure's kind stand in, such as "Permission
  // denied".
  const Case cases[] = {
      {"no configuration",
       failedAt(RunStep::openConfig, FailureKind::fileNotFound, "No such file or directory"),
       Teller::run,
       {"RATIOMON.CFG cannot be opened: No such file or directory; run it in the folder that "
        "holds RATIOMON.CFG"}},
      {"no configuration, the folder known",
       [] {
         // failedAt has no parameter for the facts gathered after a failure, so the case builds
         // its diagnosis in a lambda that is called on the spot.
         RunDiagnosis diagnosis = failedAt(RunStep::openConfig, FailureKind::fileNotFound,
                                           "The system cannot find the file specified");
         // With a known folder the advice gains the parenthesis that names it. The case before
         // leaves the folder empty, and there the parenthesis is missing altogether rather than
         // showing an empty name.
         diagnosis.folder = "C:\\Users\\sysop";
         return diagnosis;
       }(),
       Teller::run,
       {"RATIOMON.CFG cannot be opened: The system cannot find the file specified; run it in the "
        "folder that holds RATIOMON.CFG (the current folder was \"C:\\Users\\sysop\")"}},
      {"the configuration saved by Notepad as a text document",
       [] {
         RunDiagnosis diagnosis = failedAt(RunStep::openConfig, FailureKind::fileNotFound,
                                           "The system cannot find the file specified");
         diagnosis.folder = "D:\\BBS";
         // A lookalike takes the place of the advice to run in another folder: the file is here
         // under a wrong name, so the cause tells the sysop to rename it. The folder then moves
         // from the closing parenthesis into the sentence itself.
         diagnosis.configLookalike = "RATIOMON.CFG.txt";
         return diagnosis;
       }(),
       Teller::preview,
       {"RATIOMON.CFG cannot be opened: The system cannot find the file specified; the current "
        "folder, \"D:\\BBS\", holds \"RATIOMON.CFG.txt\" instead, the name Notepad gives a file "
        "it saves as a text document: rename it to RATIOMON.CFG"}},
      {"an unreadable configuration",
       failedAt(RunStep::openConfig, FailureKind::permissionDenied, "Permission denied"),
       Teller::run,
       {"RATIOMON.CFG cannot be opened: Permission denied"}},
      {"Unix line ends",
       loadFailed(FailureKind::inputPastEnd, {"USERS.DAT\nNOTE\n10\n10\n20\n50\n"}),
       Teller::run,
       {"RATIOMON.CFG has Unix line ends: line 1 ends in a line feed alone, which does not end a "
        "line, so it runs on into the lines after it; " +
            kCrLf,
        "RATIOMON.CFG has Unix line ends: line 1 ends in a line feed alone, which does not end a "
        "line, so it runs on into the lines after it; " +
            kWindowsCrLf}},
      {"Unix line ends from line 2 on",
       loadFailed(FailureKind::inputPastEnd, {"USERS.DAT", "NOTE\n10\n10\n20\n50\n"}),
       Teller::run,
       {"RATIOMON.CFG has Unix line ends: line 2 ends in a line feed alone, which does not end a "
        "line, so it runs on into the lines after it; " +
            kCrLf,
        "RATIOMON.CFG has Unix line ends: line 2 ends in a line feed alone, which does not end a "
        "line, so it runs on into the lines after it; " +
            kWindowsCrLf}},
      {"five lines",
       loadFailed(FailureKind::inputPastEnd, {"USERS.DAT", "NOTE", "10", "10", "20"}),
       Teller::run,
       {"RATIOMON.CFG ends after line 5: it needs six lines: the user file's path, the leech "
        "note and four numbers"}},
      {"an empty configuration",
       loadFailed(FailureKind::inputPastEnd, {}),
       Teller::run,
       {"RATIOMON.CFG is empty: it needs six lines: the user file's path, the leech note and "
        "four numbers"}},
      {"a line too long",
       loadFailed(FailureKind::lineTooLong, {}),
       Teller::run,
       {"line 1 of RATIOMON.CFG (the user file's path) is longer than 32766 bytes; if the file "
        "has Unix line ends " +
            kCrLf,
        "line 1 of RATIOMON.CFG (the user file's path) is longer than 32766 bytes; if the file "
        "has Unix line ends " +
            kWindowsCrLf}},
      {"a number beyond double precision",
       loadFailed(FailureKind::overflow, {"USERS.DAT", "NOTE", "10", "10", "20", "1E400"}),
       Teller::run,
       {"line 6 of RATIOMON.CFG (the exempt level), \"1E400\", holds a number too large for a "
        "setting (at most about 3.4E+38, or 32 bits after &H or &O)"}},
      {"a number beyond its % suffix",
       loadFailed(FailureKind::overflow, {"USERS.DAT", "NOTE", "10", "40000%"}),
       Teller::run,
       {"line 4 of RATIOMON.CFG (the leech level), \"40000%\", holds a number outside the range "
        "-32768 to 32767 that its % suffix asks for"}},
      {"a suffix the number does not satisfy",
       loadFailed(FailureKind::typeMismatch, {"USERS.DAT", "NOTE", "12.0%"}),
       Teller::run,
       {"line 3 of RATIOMON.CFG (the download threshold), \"12.0%\", has a % or & suffix, which "
        "asks for a whole number, behind a number with a point or an exponent; leave the "
        "suffix out"}},
      {"a missing user file, in a preview",
       missingFile,
       Teller::preview,
       {kUserFile + " does not exist; a run would create it empty and find no users"}},
      {"a user file that cannot be created, in a run",
       missingFile,
       Teller::run,
       {kUserFile +
        " cannot be created: No such file or directory; a folder on its path does not exist"}},
      {"a missing folder, in a preview",
       failedAt(RunStep::openUserFile, FailureKind::pathNotFound, "No such file or directory"),
       Teller::preview,
       {kUserFile +
        " cannot be created: No such file or directory; a folder on its path does not exist"}},
      {"a DOS path, which names the file as written on Windows only",
       withPath(missingFile, "D:\\BBS\\USERS.DAT"),
       Teller::preview,
       {"the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
        "would create it empty and find no users; it is written as a DOS path, with a drive "
        "letter or backslashes, which Linux and other Unix systems take as part of a file name: "
        "write it as this system names the file, such as /srv/bbs/USERS.DAT",
        "the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
        "would create it empty and find no users"}},
      {"a path with trailing blanks",
       withPath(missingFile, "USERS.DAT  "),
       Teller::preview,
       {"the user file \"USERS.DAT  \" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users; it ends in 2 blanks, which are part of the name",
        "the user file \"USERS.DAT  \" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users; it ends in 2 blanks, which Windows drops from a "
        "name, as DOS did, so it names \"USERS.DAT\""}},
      {"a path with a blank and a tab",
       withPath(missingFile, "USERS.DAT \t"),
       Teller::preview,
       {"the user file \"USERS.DAT \\x09\" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users; it ends in 2 blanks, which are part of the name",
        "the user file \"USERS.DAT \\x09\" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users"}},
      {"a path with one trailing blank",
       withPath(missingFile, "USERS.DAT "),
       Teller::preview,
       {"the user file \"USERS.DAT \" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users; it ends in a blank, which is part of the name",
        "the user file \"USERS.DAT \" (line 1 of RATIOMON.CFG) does not exist; a run would "
        "create it empty and find no users; it ends in a blank, which Windows drops from a "
        "name, as DOS did, so it names \"USERS.DAT\""}},
      {"a path with a period and a blank at its end",
       withPath(missingFile, "USERS. ."),
       Teller::preview,
       {"the user file \"USERS. .\" (line 1 of RATIOMON.CFG) does not exist; a run would create "
        "it empty and find no users; it ends in a blank and 2 periods, which are part of the "
        "name",
        "the user file \"USERS. .\" (line 1 of RATIOMON.CFG) does not exist; a run would create "
        "it empty and find no users; it ends in a blank and 2 periods, which Windows drops from "
        "a name, as DOS did, so it names \"USERS\""}},
      {"a path of Notepad's \"UTF-8 with BOM\"",
       withPath(badName,
                "\xEF\xBB\xBF"
                "D:\\BBS\\USERS.DAT"),
       Teller::run,
       {"the user file \"\\xEF\\xBB\\xBFD:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be "
        "opened for reading and writing: The filename, directory name, or volume label syntax "
        "is incorrect; it starts with the bytes EF BB BF, the UTF-8 byte order mark that "
        "Notepad writes for the encoding \"UTF-8 with BOM\": save RATIOMON.CFG again with the "
        "encoding \"ANSI\"; it is written as a DOS path, with a drive letter or backslashes, "
        "which Linux and other Unix systems take as part of a file name: write it as this "
        "system names the file, such as /srv/bbs/USERS.DAT",
        "the user file \"\\xEF\\xBB\\xBFD:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be "
        "opened for reading and writing: The filename, directory name, or volume label syntax "
        "is incorrect; it starts with the bytes EF BB BF, the UTF-8 byte order mark that "
        "Notepad writes for the encoding \"UTF-8 with BOM\": save RATIOMON.CFG again with the "
        "encoding \"ANSI\""}},
      {"a path of Notepad's \"Unicode\", its bytes 0 dropped",
       withPath(missingFile, "\xFF\xFEUSERS.DAT"),
       Teller::preview,
       {"the user file \"\\xFF\\xFEUSERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
        "would create it empty and find no users; it starts with the bytes FF FE, the mark of "
        "a file that Notepad saved as \"Unicode\" (UTF-16), whose bytes 0 the run drops: save "
        "RATIOMON.CFG again with the encoding \"ANSI\""}},
      {"a path of Notepad's \"Unicode big endian\"",
       withPath(missingFile, "\xFE\xFFUSERS.DAT"),
       Teller::preview,
       {"the user file \"\\xFE\\xFFUSERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
        "would create it empty and find no users; it starts with the bytes FE FF, the mark of "
        "a file that Notepad saved as \"Unicode big endian\" (UTF-16), whose bytes 0 the run "
        "drops: save RATIOMON.CFG again with the encoding \"ANSI\""}},
      {"a path in double quotes, as Explorer copies it",
       withPath(badName, "\"D:\\BBS\\USERS.DAT\""),
       Teller::run,
       {"the user file \"\\x22D:\\BBS\\USERS.DAT\\x22\" (line 1 of RATIOMON.CFG) cannot be "
        "opened for reading and writing: The filename, directory name, or volume label syntax "
        "is incorrect; it is in double quotes, as Explorer's \"Copy as path\" gives it, but "
        "the quotes are not read as quotes here: write the path without them; it is written as "
        "a DOS path, with a drive letter or backslashes, which Linux and other Unix systems "
        "take as part of a file name: write it as this system names the file, such as "
        "/srv/bbs/USERS.DAT",
        "the user file \"\\x22D:\\BBS\\USERS.DAT\\x22\" (line 1 of RATIOMON.CFG) cannot be "
        "opened for reading and writing: The filename, directory name, or volume label syntax "
        "is incorrect; it is in double quotes, as Explorer's \"Copy as path\" gives it, but "
        "the quotes are not read as quotes here: write the path without them"}},
      {"a lone double quote",
       withPath(badName, "\""),
       Teller::run,
       {"the user file \"\\x22\" (line 1 of RATIOMON.CFG) cannot be opened for reading and "
        "writing: The filename, directory name, or volume label syntax is incorrect"}},
      {"an empty path",
       withPath(missingFile, ""),
       Teller::run,
       {"line 1 of RATIOMON.CFG is empty: it must give the path of the board's user file"}},
      {"a user file this user cannot write",
       failedAt(RunStep::openUserFile, FailureKind::permissionDenied, "Read-only file system"),
       Teller::preview,
       {kUserFile +
        " cannot be opened for reading and writing: Read-only file system; the user who runs "
        "ratiomon must be able to write it"}},
      {"a user file with the read-only attribute",
       [] {
         // The reason "Access is denied" is recorded, yet the expected text leaves it out: once
         // the attribute is known to be the cause, the general words would only hide it.
         RunDiagnosis diagnosis =
             failedAt(RunStep::openUserFile, FailureKind::permissionDenied, "Access is denied");
         // A DOS path in this case brings no hint on DOS paths even for the Unix host, since the
         // one text holds for both. The path is also repeated, in quotes, in the attrib command,
         // so that a name with blanks can be pasted as it stands.
         diagnosis.settings.userFilePath = "D:\\BBS\\USERS.DAT";
         // This flag turns "cannot be opened for reading and writing" into "cannot be opened for
         // writing" and replaces the advice about the user who runs ratiomon, which would send the
         // sysop after the wrong remedy.
         diagnosis.userFileReadOnly = true;
         return diagnosis;
       }(),
       Teller::run,
       {"the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be opened for "
        "writing: it has the read-only attribute; clear it with attrib -r "
        "\"D:\\BBS\\USERS.DAT\""}},
      {"a folder in place of the user file",
       failedAt(RunStep::openUserFile, FailureKind::pathFileAccess, "Is a directory"),
       Teller::run,
       {kUserFile + " cannot be opened for reading and writing: Is a directory"}},
      {"a log that cannot be created",
       failedAt(RunStep::openLog, FailureKind::permissionDenied, "Permission denied"),
       Teller::run,
       {"RATIOMON.LOG cannot be created or replaced in the current folder: Permission denied"}},
      {"a failure without the system's words",
       failedAt(RunStep::openLog, FailureKind::permissionDenied),
       Teller::run,
       {"RATIOMON.LOG cannot be created or replaced in the current folder: Permission denied"}},
      {"a user file past 2 GiB",
       [] {
         // No reason is given: the cause for a bad record number is told in its own words and from
         // the numbers alone.
         RunDiagnosis diagnosis = failedAt(RunStep::readRecord, FailureKind::badRecordNumber);
         // Replaces the usual 7 with the first record out of reach. At 1170 bytes a record, with
         // record 1 at offset 0, record 1835457 starts at 2147483520, just below 2^31 =
         // 2147483648, and record 1835458 would start at 2147484690, beyond it. The text names
         // both numbers, the last one reached and the one the run stopped at.
         diagnosis.recordNumber = 1835458;
         return diagnosis;
       }(),
       Teller::run,
       {kUserFile +
        " is larger than 2 GiB: a run reaches records up to number 1835457 only, and stops "
        "at record 1835458"}},
      {"a record that cannot be read",
       failedAt(RunStep::readRecord, FailureKind::deviceIo, "Input/output error"),
       Teller::run,
       {"record 7 of " + kUserFile + " cannot be read: Input/output error"}},
      {"a leech level no record can hold",
       withLevels(failedAt(RunStep::writeBack, FailureKind::overflow), 40000, 20, 50),
       Teller::run,
       {"the leech level 40000 (line 4 of RATIOMON.CFG) does not fit a record's 16-bit "
        "security fields (-32768 to 32767); record 7 was the first a rule changed"}},
      {"a restore level no record can hold",
       withLevels(failedAt(RunStep::writeBack, FailureKind::overflow), 10, -40000.5f, 50),
       Teller::preview,
       {"the restore level -40000.5 (line 5 of RATIOMON.CFG) does not fit a record's 16-bit "
        "security fields (-32768 to 32767); record 7 was the first a rule changed"}},
      {"a record that cannot be written back",
       failedAt(RunStep::writeBack, FailureKind::diskFull, "No space left on device"),
       Teller::run,
       {"record 7 cannot be written back to " + kUserFile + ": No space left on device"}},
      {"a log entry that cannot be written",
       failedAt(RunStep::applyRules, FailureKind::diskFull, "File too large"),
       Teller::run,
       {"RATIOMON.LOG cannot be written: File too large"}},
      {"a summary that cannot be written",
       failedAt(RunStep::closeLog, FailureKind::diskFull, "No space left on device"),
       Teller::run,
       {"RATIOMON.LOG cannot be written: No space left on device"}},
      {"entry lines that cannot be made durable",
       failedAt(RunStep::syncLog, FailureKind::deviceIo, "Input/output error"),
       Teller::run,
       {"RATIOMON.LOG cannot be written: Input/output error"}},
      {"a log another run holds",
       failedAt(RunStep::lockLog, FailureKind::permissionDenied,
                "another run holds its lock (process 4242)"),
       Teller::run,
       {"RATIOMON.LOG is in use: another run holds its lock (process 4242), so a run is in "
        "progress in this folder; this run changed nothing and left the log to it"}},
      {"a log another run holds, seen by a preview",
       failedAt(RunStep::lockLog, FailureKind::permissionDenied,
                "another run holds its lock (process 4242)"),
       Teller::preview,
       {"RATIOMON.LOG is in use: another run holds its lock (process 4242), so a run is in "
        "progress in this folder; a run started now would be refused and change nothing"}},
      {"a lock the system refuses otherwise",
       failedAt(RunStep::lockLog, FailureKind::pathFileAccess, "Bad file descriptor"),
       Teller::run,
       {"RATIOMON.LOG cannot be locked against a second run: Bad file descriptor"}},
      {"a killed run's log that cannot be kept",
       failedAt(RunStep::keepLog, FailureKind::diskFull, "No space left on device"),
       Teller::run,
       {"RATIOMON.LOG holds the entry lines of a run that did not finish, and they could not be "
        "kept in RATIOUNF.LOG: No space left on device; the log was left as it was"}},
      {"records that cannot be made durable",
       failedAt(RunStep::closeUserFile, FailureKind::deviceIo, "Input/output error"),
       Teller::run,
       {"the records written back to " + kUserFile +
        " cannot be made durable: Input/output "
        "error"}},
      {"a journal that cannot be created",
       failedAt(RunStep::openJournal, FailureKind::permissionDenied, "Permission denied"),
       Teller::run,
       {"RATIOMON.JNL cannot be created or replaced in the current folder: Permission denied; no "
        "record was changed"}},
      {"journal entries that cannot be written",
       failedAt(RunStep::writeJournal, FailureKind::diskFull, "No space left on device"),
       Teller::run,
       {"RATIOMON.JNL cannot be written: No space left on device; the records it was to name "
        "ahead were not changed"}},
      {"journal entries that cannot be made durable",
       failedAt(RunStep::syncJournal, FailureKind::deviceIo, "Input/output error"),
       Teller::run,
       {"RATIOMON.JNL cannot be written: Input/output error; the records it was to name ahead "
        "were not changed"}},
      {"a journal that cannot be ended",
       failedAt(RunStep::endJournal, FailureKind::diskFull, "No space left on device"),
       Teller::run,
       {"RATIOMON.JNL cannot be ended: No space left on device; every change of the run is "
        "durable, and the next run will find the journal unfinished and look at each record it "
        "names"}},
      {"a byte 0 on standard input",
       failedAt(RunStep::pollKeyboard, FailureKind::illegalFunctionCall),
       Teller::run,
       {"standard input gave a byte 0 where a key was read; run it with standard input from "
        "/dev/null",
        "standard input gave a byte 0 where a key was read; run it with standard input from "
        "NUL"}},
      {"a failure with no words of its own",
       failedAt(RunStep::showRecord, FailureKind::overflow),
       Teller::run,
       {"Overflow while showing a record"}},
  };
  // The whole table runs once for each host, so a case without Windows words is still checked on
  // Windows, against its Unix text.
  for (const HostConventions& host : {kUnix, kWindows}) {
    for (const Case& c : cases) {
      // The trace names the case and the host, as the failing line number is the same for the
      // whole table.
      SCOPED_TRACE(std::string(c.what) + (host.dosPaths ? ", on Windows" : ", on Unix"));
      EXPECT_EQ(CauseText::failure(c.diagnosis, c.teller, host), c.text.on(host));
    }
    // A diagnosis without a fault must give an empty string, not a general phrase, so that a run
    // that went well has no cause to print. It does not depend on a case, so it stands outside the
    // inner loop.
    EXPECT_EQ(CauseText::failure(RunDiagnosis{}, Teller::run, host), "") << "no trap fired";
  }
}

// The first night's mistakes that stop a run: a file no run can read, a name in the wrong case,
// a drive that is not there, a log another user left. Each case is checked on the systems where
// it can arise (a system that cannot tell names apart by case, or that has no drives or owners,
// never gathers those facts), in a preview's words and a run's.
TEST(CauseTextTest, TheFirstNightsFailuresNameTheirRemedy) {
  // Here an unset text means that the case cannot arise on that system and is skipped. That
  // differs from HostTexts in the test before, where unset Windows words mean the Unix ones.
  struct Case {
    const char* what;
    RunDiagnosis diagnosis;
    Teller teller;
    std::optional<std::string> unix;
    std::optional<std::string> windows;
  };
  // Builds a load that stopped before its first line was taken. The failure's kind is a general
  // one that other steps use as well, so the reason and the mark have to say what was wrong.
  auto utf16 = [](SettingsTrace::Mark mark) {
    RunDiagnosis diagnosis = loadFailed(FailureKind::illegalFunctionCall, {});
    // The fault is set by loadFailed with an empty reason, so it can be reached through the
    // optional here. The constant serves as a sign the cause recognises, and its words for the
    // whole file replace those for a single line.
    diagnosis.fault->reason = kUtf16Text;
    // The mark decides which two bytes and which of Notepad's encoding names the cause tells.
    diagnosis.config.mark = mark;
    return diagnosis;
  };
  // Each system's way to save the file again in one byte a character.
  const std::string saveAgain =
      "; in Notepad choose File, Save As, set the encoding to \"ANSI\" or \"UTF-8\" and save it "
      "again";
  // The command writes to a second file and renames it afterwards, because a shell empties the
  // target of > before iconv starts and would destroy the text if both names were the same. The &&
  // keeps the configuration as it was when the conversion fails.
  const std::string convert =
      "; convert it with iconv -f UTF-16 -t CP437 RATIOMON.CFG > RATIOMON.NEW && mv RATIOMON.NEW "
      "RATIOMON.CFG (UTF-16 alone, without LE or BE: iconv then takes the byte order from the "
      "mark and drops it)";
  // This opening is shared by both systems, and a case appends the remedy of its own: iconv for
  // Unix, Notepad's Save As for Windows. FF FE is the byte order mark U+FEFF with its low byte
  // first.
  const std::string littleEndian =
      "RATIOMON.CFG is UTF-16 text, which a run cannot read: it starts with the bytes FF FE, the "
      "mark of a file that Notepad saved as \"Unicode\" (UTF-16)";
  // The same mark with its high byte first, so the two bytes are swapped and the encoding name in
  // the text changes with them.
  const std::string bigEndian =
      "RATIOMON.CFG is UTF-16 text, which a run cannot read: it starts with the bytes FE FF, the "
      "mark of a file that Notepad saved as \"Unicode big endian\" (UTF-16)";
  // An empty string means that the fact is not known or that no such name was found. With an empty
  // folder the text shrinks to "the current folder holds". When both names are given, the one that
  // differs only in case wins and the ".txt" is not mentioned.
  auto missingConfig = [](const std::string& folder, const std::string& otherCase,
                          const std::string& lookalike) {
    RunDiagnosis diagnosis =
        failedAt(RunStep::openConfig, FailureKind::fileNotFound, "No such file or directory");
    diagnosis.folder = folder;
    diagnosis.configOtherCase = otherCase;
    diagnosis.configLookalike = lookalike;
    return diagnosis;
  };
  // Starts at the quoted name, without the words before it, because those differ between a known
  // folder and an unknown one.
  const std::string otherCaseConfig =
      "\"ratiomon.cfg\", a name that differs only in case, which this system takes as another "
      "file: rename it to RATIOMON.CFG";
  const std::string otherCaseUsers =
      "; its folder holds \"users.dat\", a name that differs only in case, which this system "
      "takes as another file: write the name in line 1 as it stands in the folder";
  auto missingUsers = [](const std::string& path, const std::string& otherCase) {
    RunDiagnosis diagnosis =
        failedAt(RunStep::openUserFile, FailureKind::fileNotFound, "No such file or directory");
    diagnosis.settings.userFilePath = path;
    diagnosis.userFileOtherCase = otherCase;
    return diagnosis;
  };
  // An empty `drive` means that the drive is there, and then the cause blames a folder on the path
  // instead. The drive is told as the sysop wrote it, "q:" and not "Q:", and before the hints on
  // the path's blanks.
  auto noDrive = [](const std::string& path, const std::string& drive) {
    RunDiagnosis diagnosis = failedAt(RunStep::openUserFile, FailureKind::pathNotFound,
                                      "The system cannot find the path specified");
    diagnosis.settings.userFilePath = path;
    diagnosis.missingDrive = drive;
    return diagnosis;
  };
  // The owner matters only together with a refused permission. The last case gives the owner
  // "root" with a full disk, and the text neither names root nor advises removing the log, since
  // that would not help there.
  auto refusedLog = [](FailureKind kind, const std::string& reason, const std::string& owner) {
    RunDiagnosis diagnosis = failedAt(RunStep::openLog, kind, reason);
    // A known owner also proves that the log exists, so "cannot be created or replaced" becomes
    // "cannot be replaced".
    diagnosis.logOwner = owner;
    return diagnosis;
  };
  // The pair of texts is Unix first, Windows second. The cases on another case of a name and on an
  // owner leave Windows unset, and those on drives leave Unix unset.
  const Case cases[] = {
      {"Notepad's \"Unicode\"", utf16(SettingsTrace::Mark::utf16LittleEndian), Teller::run,
       littleEndian + convert, littleEndian + saveAgain},
      {"Notepad's \"Unicode big endian\"", utf16(SettingsTrace::Mark::utf16BigEndian),
       Teller::preview, bigEndian + convert, bigEndian + saveAgain},
      {"the configuration in lower case", missingConfig("/srv/bbs", "ratiomon.cfg", ""),
       Teller::run,
       "RATIOMON.CFG cannot be opened: No such file or directory; the current folder, "
       "\"/srv/bbs\", holds " +
           otherCaseConfig,
       std::nullopt},
      {"the configuration in lower case, the folder unknown", missingConfig("", "ratiomon.cfg", ""),
       Teller::preview,
       "RATIOMON.CFG cannot be opened: No such file or directory; the current folder holds " +
           otherCaseConfig,
       std::nullopt},
      // The name that differs in case is the one meant; the ".txt" beside it is an old copy.
      {"the configuration in lower case beside Notepad's text document",
       missingConfig("/srv/bbs", "ratiomon.cfg", "RATIOMON.CFG.txt"), Teller::run,
       "RATIOMON.CFG cannot be opened: No such file or directory; the current folder, "
       "\"/srv/bbs\", holds " +
           otherCaseConfig,
       std::nullopt},
      {"a missing user file beside one in lower case", missingUsers("USERS.DAT", "users.dat"),
       Teller::preview,
       kUserFile + " does not exist; a run would create it empty and find no users" +
           otherCaseUsers,
       std::nullopt},
      {"a missing user file in lower case under a DOS path",
       missingUsers("BBS\\USERS.DAT", "bbs\\users.dat"), Teller::preview,
       "the user file \"BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run would "
       "create it empty and find no users; it is written as a DOS path, with a drive letter or "
       "backslashes, which Linux and other Unix systems take as part of a file name: write it as "
       "this system names the file, such as /srv/bbs/USERS.DAT; its folder holds "
       "\"bbs\\users.dat\", a name that differs only in case, which this system takes as "
       "another file: write the name in line 1 as it stands in the folder",
       std::nullopt},
      {"a drive the system does not have", noDrive("Q:\\BBS\\USERS.DAT", "Q:"), Teller::run,
       std::nullopt,
       "the user file \"Q:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be created: The "
       "system cannot find the path specified; the drive Q: does not exist on this system"},
      {"a drive in lower case, with the path's own hints", noDrive("q:\\BBS\\USERS.DAT ", "q:"),
       Teller::preview, std::nullopt,
       "the user file \"q:\\BBS\\USERS.DAT \" (line 1 of RATIOMON.CFG) cannot be created: The "
       "system cannot find the path specified; the drive q: does not exist on this system; it "
       "ends in a blank, which Windows drops from a name, as DOS did, so it names "
       "\"q:\\BBS\\USERS.DAT\""},
      {"a drive that is there but a folder that is not", noDrive("C:\\NOBBS\\USERS.DAT", ""),
       Teller::run, std::nullopt,
       "the user file \"C:\\NOBBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) cannot be created: The "
       "system cannot find the path specified; a folder on its path does not exist"},
      {"a log root left behind",
       refusedLog(FailureKind::permissionDenied, "Permission denied", "root"), Teller::run,
       "RATIOMON.LOG cannot be replaced in the current folder: Permission denied; it belongs to "
       "the user \"root\", who may have run ratiomon here once: remove it, or give it to the "
       "board's user, and run ratiomon as that user every time",
       std::nullopt},
      {"a log another sysop left behind",
       refusedLog(FailureKind::permissionDenied, "Permission denied", "sysop"), Teller::preview,
       "RATIOMON.LOG cannot be replaced in the current folder: Permission denied; it belongs to "
       "the user \"sysop\", who may have run ratiomon here once: remove it, or give it to the "
       "board's user, and run ratiomon as that user every time",
       std::nullopt},
      {"a log refused for another reason than its owner",
       refusedLog(FailureKind::diskFull, "No space left on device", "root"), Teller::run,
       "RATIOMON.LOG cannot be created or replaced in the current folder: No space left on "
       "device",
       std::nullopt},
  };
  for (const HostConventions& host : {kUnix, kWindows}) {
    for (const Case& c : cases) {
      // Bound by reference to the case's own optional, which lives as long as the table, so no
      // text is copied.
      const std::optional<std::string>& text = host.dosPaths ? c.windows : c.unix;
      // Skipping is silent, so a case with both texts unset would check nothing: a new case needs
      // at least one of them.
      if (!text) {
        continue;
      }
      SCOPED_TRACE(std::string(c.what) + (host.dosPaths ? ", on Windows" : ", on Unix"));
      EXPECT_EQ(CauseText::failure(c.diagnosis, c.teller, host), *text);
    }
  }
}

// A configuration line holds whatever the sysop wrote; none of it may act on the terminal the
// cause is read on, and a runaway line is cut short after 60 bytes (15 of them before the x's).
TEST(CauseTextTest, TextFromTheFilesCannotActOnATerminal) {
  // Holds an escape sequence that sets a terminal's title, ended by the bell, then the one-byte
  // form of the control sequence introducer (9B) with 2J, which clears the screen, then a double
  // quote and DEL. The literal is split behind \x9b because a hex escape takes in each hex digit
  // that follows, and the 2 would become part of it.
  const std::string hostile =
      "\x1b]0;owned\x07\x9b"
      "2J\"\x7f" +
      std::string(80, 'x');
  const RunDiagnosis diagnosis =
      loadFailed(FailureKind::typeMismatch, {"USERS.DAT", "NOTE", hostile});
  // The limit counts bytes of the file, not characters of the output: 15 bytes come before the
  // x's, so 60 - 15 = 45 of the 80 x's are left, although escapes such as \x1B take four
  // characters each. The double quote appears as \x22 so that the file's text cannot seem to end
  // the quotation.
  EXPECT_EQ(CauseText::failure(diagnosis, Teller::run, kUnix),
            "line 3 of RATIOMON.CFG (the download threshold), \"\\x1B]0;owned\\x07\\x9B2J\\x22"
            "\\x7F" +
                std::string(45, 'x') +
                "...\", has a % or & suffix, which asks for a whole number, behind a number "
                "with a point or an exponent; leave the suffix out");
}

// The one list of warnings, as a preview words it, and the notes that change no status. Where
// the words speak of the configuration alone, a run's list is the same list word for word.
TEST(CauseTextTest, WhatParsesButLooksWrongIsWarnedAboutWithItsEffect) {
  auto loaded = [](const std::vector<std::string>& numbers, float minDownloads, float leech,
                   float restore, float exempt) {
    RunDiagnosis diagnosis;
    diagnosis.config.taken = 6;
    diagnosis.config.lines = {"USERS.DAT", "NOTE", numbers[0], numbers[1], numbers[2], numbers[3]};
    diagnosis.settings = {"USERS.DAT", "NOTE", minDownloads, leech, restore, exempt};
    return diagnosis;
  };
  // A diagnosis without a length is one whose user file was not counted. Cases that use loaded
  // alone therefore expect no word about an empty file or a tail.
  auto withLength = [](RunDiagnosis diagnosis, std::int64_t length) {
    diagnosis.userFileLength = length;
    return diagnosis;
  };
  // Sets the path in the configuration line and in the settings alike, as a load leaves them. The
  // length of 11700 is 10 records of 1170 bytes, neither empty nor with a tail, so what a case
  // reports comes from the path alone.
  auto withLine1 = [&](const std::string& path) {
    RunDiagnosis diagnosis = withLength(loaded({"10", "10", "20", "50"}, 10, 10, 20, 50), 11700);
    diagnosis.config.lines[0] = path;
    diagnosis.settings.userFilePath = path;
    return diagnosis;
  };
  // Overwrites the length that withLine1 set, because a file just created holds nothing. The
  // length is 0 as for a file that was empty before; the flag alone changes "is empty" into "does
  // not exist".
  auto created = [](RunDiagnosis diagnosis) {
    diagnosis.userFileCreated = true;
    diagnosis.userFileLength = 0;
    return diagnosis;
  };
  // Fragments shared by several expected texts. The case itself adds the number in front and the
  // consequence behind, which is not the same for the leech level and the restore level.
  const std::string doesNotFit =
      ", does not fit a record's 16-bit security fields (-32768 to 32767): ";
  // The name that follows this note is given in its raw bytes, while the line quoted before it has
  // them escaped: the same path appears once as \x82 and once as the byte 82.
  const std::string oemNote =
      ", holds bytes above 127, which Windows reads in the OEM code page, as DOS and the board "
      "write them: the file it names is ";
  // Where the bytes also form valid UTF-8, one more parenthesis follows this advice. "CAF" with
  // the single byte 82 is not UTF-8 and goes without it; with C3 A9 it is, and gets it.
  const std::string keepAscii =
      "; Notepad does not write that code page, so keep the path in plain ASCII";
  // The words are the same on both systems unless `windows` is given.
  struct Case {
    // Warnings and notes are separate lists, each with its own fallback: unset Windows words mean
    // those of Unix, and notes left out mean that none may appear. An empty list is therefore a
    // demand and not a gap.
    const char* what;
    RunDiagnosis diagnosis;
    std::vector<std::string> unix;
    std::optional<std::vector<std::string>> windows = std::nullopt;
    std::vector<std::string> notes = {};
    std::optional<std::vector<std::string>> windowsNotes = std::nullopt;
    // A run tells of what it did (a user file it created, root's files it left) in words of
    // its own, which the next test has.
    bool runSaysTheSame = true;
  };
  using Texts = std::vector<std::string>;
  const Case cases[] = {
      {"nothing wrong", withLength(loaded({"10", "10", "20", "50"}, 10, 10, 20, 50), 11700), {}},
      {"forms that read as they look",
       loaded({"10 DOWNLOADS", " 1 0 ", "2.5", "&H32"}, 10, 10, 2.5, 50),
       {"the restore level (2.5) is at or below the leech level (10), so a leech who uploads is "
        "never restored"}},
      {"no digit, empty, blanks",
       loaded({"ten", "", "  \t", "50"}, 0, 0, 0, 50),
       {"line 3 of RATIOMON.CFG (the download threshold), \"ten\", holds no number: it reads "
        "as 0, so every user below the exempt level who never uploaded is a leech",
        "line 4 of RATIOMON.CFG (the leech level) is empty: it reads as 0, so a leech is put "
        "down to security 0",
        "line 5 of RATIOMON.CFG (the restore level) holds nothing but blanks: it reads as 0, so "
        "a user below security 0 who has uploaded is raised to it",
        "the restore level (0) is at or below the leech level (0), so a leech who uploads is "
        "never restored"}},
      {"an exempt level with no digit",
       loaded({"10", "10", "20", "fifty"}, 10, 10, 20, 0),
       {"line 6 of RATIOMON.CFG (the exempt level), \"fifty\", holds no number: it reads as 0, "
        "so users at security 0 or above are never touched",
        "the exempt level (0) is at or below the leech level (10), so a demoted leech is exempt "
        "and no later run restores it"}},
      {"thousands separators",
       loaded({"1,000", "10", "20", "1.000.000"}, 1, 10, 20, 1),
       {"line 3 of RATIOMON.CFG (the download threshold), \"1,000\", reads as 1 (a number ends "
        "at a comma or a second point), so a user below the exempt level who never uploaded is "
        "a leech once the download count reaches 1: write it without a thousands separator",
        "line 6 of RATIOMON.CFG (the exempt level), \"1.000.000\", reads as 1 (a number ends at "
        "a comma or a second point), so users at security 1 or above are never touched: write "
        "it without a thousands separator",
        "the exempt level (1) is at or below the leech level (10), so a demoted leech is exempt "
        "and no later run restores it"}},
      {"a separator with one digit after it",
       loaded({"10,5", "10", "20,5X", "50"}, 10, 10, 20, 50),
       {"line 3 of RATIOMON.CFG (the download threshold), \"10,5\", reads as 10 (a number ends "
        "at a comma or a second point), so a user below the exempt level who never uploaded is "
        "a leech once the download count reaches 10: write it without a thousands separator",
        "line 5 of RATIOMON.CFG (the restore level), \"20,5X\", reads as 20 (a number ends at a "
        "comma or a second point), so a user below security 20 who has uploaded is raised to "
        "it: write it without a thousands separator"}},
      {"a negative threshold behind a separator",
       loaded({"-1,000", "10", "20", "50"}, -1, 10, 20, 50),
       {"line 3 of RATIOMON.CFG (the download threshold), \"-1,000\", reads as -1 (a number "
        "ends at a comma or a second point), so the leech rule is off and no user is demoted: "
        "write it without a thousands separator"}},
      {"an exempt level at the restore level",
       loaded({"10", "10", "50", "50"}, 10, 10, 50, 50),
       {"the exempt level (50) is at or below the restore level (50), so a restored user is "
        "exempt and no later run demotes it again"}},
      {"levels no record can hold",
       loaded({"10", "40000", "-32769", "50000"}, 10, 40000, -32769, 50000),
       {"the restore level (-32769) is at or below the leech level (40000), so a leech who "
        "uploads is never restored",
        "line 4 of RATIOMON.CFG (the leech level), 40000" + doesNotFit +
            "the first record a rule changes will stop the run",
        "line 5 of RATIOMON.CFG (the restore level), -32769" + doesNotFit +
            "the first user a rule restores will stop the run"}},
      {"a level a record has already failed on, which the cause names",
       [&] {
         // The restore level of 40000 would normally be warned about as too large for a record.
         // The levels are in rising order, so no other warning can arise.
         RunDiagnosis diagnosis = loaded({"10", "10", "40000", "50000"}, 10, 10, 40000, 50000);
         // With this fault the cause already names the level that does not fit, so the list must
         // be empty: the same trouble would otherwise be told twice.
         diagnosis.fault = RunDiagnosis::Fault{RunStep::writeBack, FailureKind::overflow, ""};
         return diagnosis;
       }(),
       {}},
      {"an empty user file under a DOS path",
       withLength(withLine1("C:\\USERS.DAT"), 0),
       {"the user file \"C:\\USERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so a run finds no "
        "users; it is written as a DOS path, with a drive letter or backslashes, which Linux and "
        "other Unix systems take as part of a file name: write it as this system names the "
        "file, such as /srv/bbs/USERS.DAT"},
       {{"the user file \"C:\\USERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so a run finds no "
         "users"}},
       {},
       std::nullopt,
       false},
      {"an empty user file under a name with a byte order mark, which a run created",
       withLength(withLine1("\xEF\xBB\xBFUSERS.DAT"), 0),
       {"the user file \"\\xEF\\xBB\\xBFUSERS.DAT\" (line 1 of RATIOMON.CFG) is empty, so a run "
        "finds no users; it starts with the bytes EF BB BF, the UTF-8 byte order mark that "
        "Notepad writes for the encoding \"UTF-8 with BOM\": save RATIOMON.CFG again with the "
        "encoding \"ANSI\""},
       std::nullopt,
       {},
       Texts{"line 1 of RATIOMON.CFG (the user file's path), \"\\xEF\\xBB\\xBFUSERS.DAT\"" +
             oemNote + "\"\xEF\xBB\xBFUSERS.DAT\"" + keepAscii +
             " (these bytes form UTF-8, which Notepad writes by default since Windows 10 "
             "version 1903)"},
       false},
      // A run opens the file the bytes name, the board's own where DOS tools wrote the path:
      // only a note.
      {"a name in the OEM code page, which only Windows reads as such",
       withLine1("CAF\x82.DAT"),
       {},
       std::nullopt,
       {},
       Texts{"line 1 of RATIOMON.CFG (the user file's path), \"CAF\\x82.DAT\"" + oemNote +
             "\"CAF\x82.DAT\"" + keepAscii}},
      {"a name Notepad saved in UTF-8",
       withLine1("CAF\xC3\xA9.DAT"),
       {},
       std::nullopt,
       {},
       Texts{"line 1 of RATIOMON.CFG (the user file's path), \"CAF\\xC3\\xA9.DAT\"" + oemNote +
             "\"CAF\xC3\xA9.DAT\"" + keepAscii +
             " (these bytes form UTF-8, which Notepad writes by default since Windows 10 version "
             "1903)"}},
      {"a user file with a tail",
       withLength(loaded({"10", "10", "20", "50"}, 10, 10, 20, 50), 3 * 1170 + 500),
       {kUserFile +
        " is 4010 bytes, not a whole number of 1170-byte records: its last 500 bytes are counted "
        "but never judged"}},
      // A load that stopped at line 5 is judged up to line 4, and its levels not at all.
      {"settings read in part",
       [] {
         RunDiagnosis diagnosis =
             loadFailed(FailureKind::overflow, {"USERS.DAT", "NOTE", "", "ten", "1E400"});
         // On a complete load a length of 0 brings the warning of an empty user file. None is
         // expected here, which shows that a load stopped halfway keeps that warning away too.
         diagnosis.userFileLength = 0;
         return diagnosis;
       }(),
       {"line 3 of RATIOMON.CFG (the download threshold) is empty: it reads as 0, so every user "
        "below the exempt level who never uploaded is a leech",
        "line 4 of RATIOMON.CFG (the leech level), \"ten\", holds no number: it reads as 0, so "
        "a leech is put down to security 0"}},
      // A run skips the mark and reads the file as written: only a note.
      {"a UTF-8 byte order mark, which a run skipped",
       [&] {
         // The path in this diagnosis is a plain "USERS.DAT" because the mark was skipped at the
         // start of the file. That sets it apart from the cases where EF BB BF is part of the path
         // and the file opened has another name.
         RunDiagnosis diagnosis =
             withLength(loaded({"10", "10", "20", "50"}, 10, 10, 20, 50), 11700);
         // The mark alone, with settings that are in order, must yield a note and no warning, and
         // the same note on both systems.
         diagnosis.config.mark = SettingsTrace::Mark::utf8;
         return diagnosis;
       }(),
       {},
       std::nullopt,
       {"RATIOMON.CFG starts with the bytes EF BB BF, the UTF-8 byte order mark that Notepad "
        "writes for the encoding \"UTF-8 with BOM\": a run skips it, but an older ratiomon "
        "may read it as part of the user file's path; save the file with the encoding "
        "\"ANSI\" or \"UTF-8\""}},
      {"a missing user file, which a run would create",
       created(withLine1("USERS.DAT")),
       {kUserFile + " does not exist; a run would create it empty and find no users"},
       std::nullopt,
       {},
       std::nullopt,
       false},
      {"a missing user file under a DOS path",
       created(withLine1("D:\\BBS\\USERS.DAT")),
       {"the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
        "would create it empty and find no users; it is written as a DOS path, with a drive "
        "letter or backslashes, which Linux and other Unix systems take as part of a file name: "
        "write it as this system names the file, such as /srv/bbs/USERS.DAT"},
       {{"the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG) does not exist; a run "
         "would create it empty and find no users"}},
       {},
       std::nullopt,
       false},
      {"an empty user file beside one in lower case",
       [&] {
         RunDiagnosis diagnosis = withLength(withLine1("USERS.DAT"), 0);
         // The Windows words are unset, so this text is expected for both hosts. The words follow
         // the fact in the diagnosis and not the host; it is up to the gathering of facts to leave
         // the name empty where it has no meaning.
         diagnosis.userFileOtherCase = "users.dat";
         return diagnosis;
       }(),
       {kUserFile + " is empty, so a run finds no users; its folder holds \"users.dat\", a name "
                    "that differs only in case, which this system takes as another file: write "
                    "the name in line 1 as it stands in the folder"},
       std::nullopt,
       {},
       std::nullopt,
       false},
  };
  for (const HostConventions& host : {kUnix, kWindows}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (host.dosPaths ? ", on Windows" : ", on Unix"));
      // The Windows list is used only on that host and only if given. An empty Windows list still
      // counts as given and would demand no warnings.
      const Texts& warnings = host.dosPaths && c.windows ? *c.windows : c.unix;
      EXPECT_EQ(CauseText::warnings(c.diagnosis, Teller::preview, host), warnings);
      // Notes take no teller: they are worded alike for a preview and a run.
      EXPECT_EQ(CauseText::notes(c.diagnosis, host),
                host.dosPaths && c.windowsNotes ? *c.windowsNotes : c.notes);
      // The flag is off for the cases on a missing or empty user file. There a preview says what a
      // run would do and a run says what it did, so comparing the two would fail.
      if (c.runSaysTheSame) {
        EXPECT_EQ(CauseText::warnings(c.diagnosis, Teller::run, host), warnings)
            << "a run warns of the same, in the same words";
      }
    }
  }
}

// What a finished run tells of a night that looked good on its screen, in its own words where
// they differ from a preview's: it walked no users; and a tail, in the preview's words. Each case
// is checked on the systems where it can arise; Windows takes no quotes in a name.
TEST(CauseTextTest, ARunThatWalkedNoUsersSaysSoInItsOwnWords) {
  // Stands for a run whose settings are in order, so that only the path, the length and the flag
  // can cause a warning. The path goes into both the line and the settings, as a load would leave
  // it.
  auto counted = [](const std::string& path, std::int64_t length, bool created) {
    RunDiagnosis diagnosis;
    diagnosis.config.taken = 6;
    diagnosis.config.lines = {path, "NOTE", "10", "10", "20", "50"};
    diagnosis.settings = {path, "NOTE", 10, 10, 20, 50};
    diagnosis.userFileLength = length;
    diagnosis.userFileCreated = created;
    return diagnosis;
  };
  // Starts with a blank because the quoted path and its line number go before it, either as
  // kUserFile or spelt out.
  const std::string createdUsers =
      " did not exist, so this run created it empty and found no users";
  using Texts = std::vector<std::string>;
  // Texts{} and an unset list are not the same: the first demands that nothing is warned about,
  // the second skips the case on that system.
  struct Case {
    const char* what;
    RunDiagnosis diagnosis;
    std::optional<Texts> unix;
    std::optional<Texts> windows;
  };
  // A good night has 11700 bytes, which is 10 records of 1170. Another 500 make 12200, and 12200 -
  // 10 * 1170 = 500 is the tail told in the text. Both are checked on either system, as sizes do
  // not depend on how a path is read.
  const Case cases[] = {
      {"a good night", counted("USERS.DAT", 11700, false), Texts{}, Texts{}},
      // As the preview tells of it.
      {"a user file with a tail", counted("USERS.DAT", 11700 + 500, false),
       Texts{kUserFile +
             " is 12200 bytes, not a whole number of 1170-byte records: its last 500 bytes are "
             "counted but never judged"},
       Texts{kUserFile +
             " is 12200 bytes, not a whole number of 1170-byte records: its last 500 bytes are "
             "counted but never judged"}},
      {"a run that failed before it counted the users",
       [&] {
         // The helper wants a length, so 0 is passed and taken back on the next line.
         RunDiagnosis diagnosis = counted("USERS.DAT", 0, true);
         // The file was created, but the run stopped before counting it. Without a length the list
         // must stay empty, although the created flag is set: the run cannot say that it found no
         // users when it did not get as far as looking.
         diagnosis.userFileLength.reset();
         return diagnosis;
       }(),
       Texts{}, Texts{}},
      {"a user file the run created", counted("USERS.DAT", 0, true),
       Texts{kUserFile + createdUsers}, Texts{kUserFile + createdUsers}},
      {"a user file the run created under a DOS path", counted("D:\\BBS\\USERS.DAT", 0, true),
       Texts{"the user file \"D:\\BBS\\USERS.DAT\" (line 1 of RATIOMON.CFG)" + createdUsers +
             "; it is written as a DOS path, with a drive letter or backslashes, which Linux and "
             "other Unix systems take as part of a file name: write it as this system names the "
             "file, such as /srv/bbs/USERS.DAT"},
       std::nullopt},
      {"a user file the run created under a path in double quotes",
       counted("\"/srv/bbs/USERS.DAT\"", 0, true),
       Texts{"the user file \"\\x22/srv/bbs/USERS.DAT\\x22\" (line 1 of RATIOMON.CFG)" +
             createdUsers +
             "; it is in double quotes, as Explorer's \"Copy as path\" gives it, but the quotes "
             "are not read as quotes here: write the path without them"},
       std::nullopt},
      {"a user file the run created under a name with blanks at its end",
       counted("USERS.DAT  ", 0, true),
       Texts{"the user file \"USERS.DAT  \" (line 1 of RATIOMON.CFG)" + createdUsers +
             "; it ends in 2 blanks, which are part of the name"},
       std::nullopt},
      {"an empty user file under a name with blanks at its end", counted("USERS.DAT  ", 0, false),
       Texts{"the user file \"USERS.DAT  \" (line 1 of RATIOMON.CFG) is empty, so this run "
             "found no users; it ends in 2 blanks, which are part of the name"},
       Texts{"the user file \"USERS.DAT  \" (line 1 of RATIOMON.CFG) is empty, so this run "
             "found no users; it ends in 2 blanks, which Windows drops from a name, as DOS did, "
             "so it names \"USERS.DAT\""}},
      {"an empty user file beside one in lower case",
       [&] {
         RunDiagnosis diagnosis = counted("USERS.DAT", 0, false);
         // The hint on the other case follows the run's own words, "this run found no users", just
         // as it follows a preview's. Unlike the preview's case in the test before, this one is
         // checked for Unix only.
         diagnosis.userFileOtherCase = "users.dat";
         return diagnosis;
       }(),
       Texts{kUserFile +
             " is empty, so this run found no users; its folder holds \"users.dat\", a name "
             "that differs only in case, which this system takes as another file: write the "
             "name in line 1 as it stands in the folder"},
       std::nullopt},
  };
  for (const HostConventions& host : {kUnix, kWindows}) {
    for (const Case& c : cases) {
      const std::optional<Texts>& texts = host.dosPaths ? c.windows : c.unix;
      // The skip comes before the trace and the comparison; reading an unset optional further down
      // would be undefined behaviour.
      if (!texts) {
        continue;
      }
      SCOPED_TRACE(std::string(c.what) + (host.dosPaths ? ", on Windows" : ", on Unix"));
      // The teller is fixed to the run, since the preview's words for these facts are checked in
      // the test before.
      EXPECT_EQ(CauseText::warnings(c.diagnosis, Teller::run, host), *texts);
    }
  }
}

// The numbers are columns first, then rows, as in "80x25". Only the name of the thing differs
// between the systems: a terminal on Unix, a console window on Windows.
TEST(CauseTextTest, ASmallWindowIsToldWhatItHadInTheSystemsWords) {
  EXPECT_EQ(CauseText::smallWindow(60, 20, kUnix),
            "the status screen needs a terminal of at least 80x25; this one had 60x20, so part "
            "of the screen was cut off");
  EXPECT_EQ(CauseText::smallWindow(60, 20, kWindows),
            "the status screen needs a console window of at least 80x25; this one had 60x20, so "
            "part of the screen was cut off");
}

// A console moves on to the next row by itself after its last column, and breaks a word there.
TEST(CauseTextTest, LinesAreWrappedAtBlanksToFitTheWindow) {
  // `columns` is the full width of the window, but a line may fill only columns - 1 of it, and 0
  // means that the width is not known and nothing is wrapped. With 10 columns "aaaa bbbb" has 9
  // characters and stays whole, while "aaaa bbbbb" has 10 and is broken. The two blanks in front
  // of a continued line count towards its width: with 12 columns "  four five" is exactly 11
  // characters and fits, but "  three four" would be 12, so "three" stands alone.
  const struct {
    const char* what;
    std::string text;
    int columns;
    std::string wrapped;
  } cases[] = {
      {"a short line", "a b c\n", 80, "a b c\n"},
      {"no width known", std::string(100, 'x') + " y\n", 0, std::string(100, 'x') + " y\n"},
      {"the last column left free", "aaaa bbbb\n", 10, "aaaa bbbb\n"},
      {"one column short", "aaaa bbbbb\n", 10, "aaaa\n  bbbbb\n"},
      {"continuations indented and refilled", "one two three four five six\n", 12,
       "one two\n  three\n  four five\n  six\n"},
      {"a word too long stands alone", "a " + std::string(20, 'w') + " b\n", 10,
       "a\n  " + std::string(20, 'w') + "\n  b\n"},
      {"several lines, the last without its end", "first line here\nsecond", 8,
       "first\n  line\n  here\nsecond"},
      {"blanks at a break are dropped", "aaa   bbb\n", 6, "aaa\n  bbb\n"},
      {"the PowerShell advice kept whole",
       "for example in PowerShell with (Get-Content RATIOMON.CFG) | Set-Content RATIOMON.CFG\n", 40,
       "for example in PowerShell with\n  (Get-Content RATIOMON.CFG) |\n  Set-Content "
       "RATIOMON.CFG\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is compared with its line feeds, so a last line without one must come back without
    // one. A word wider than the window is left whole and runs over, because splitting it would
    // spoil a name or a command meant to be copied.
    EXPECT_EQ(CauseText::wrapped(c.text, c.columns), c.wrapped);
  }
}

// The line that failed may itself hold the line feeds: a number too large at the end of the
// one long line that Unix line ends make is still told as Unix line ends.
TEST(CauseTextTest, UnixLineEndsOnTheFailingLineItselfAreNamed) {
  // Overflow counts only the first two lines as taken, so the line feeds are in the failing line
  // alone. A search through just the taken lines would miss them, and the cause would complain of
  // a number too large, which is not what the sysop has to mend.
  const RunDiagnosis diagnosis =
      loadFailed(FailureKind::overflow, {"USERS.DAT", "NOTE", "10\n10\n20\n3.5E38\n"});
  const std::string text =
      "RATIOMON.CFG has Unix line ends: line 3 ends in a line feed alone, which does not end a "
      "line, so it runs on into the lines after it; ";
  EXPECT_EQ(CauseText::failure(diagnosis, Teller::run, kUnix), text + kCrLf);
  EXPECT_EQ(CauseText::failure(diagnosis, Teller::run, kWindows), text + kWindowsCrLf);
}

// A line of nothing but NUL bytes is no Unix line end, and is not told as one.
TEST(CauseTextTest, ALineOfOnlyNulBytesIsToldAsSuch) {
  // A line that is too long is not among the kinds that convert a number, so "USERS.DAT" counts as
  // read and the failing line has no text in the diagnosis.
  RunDiagnosis diagnosis = loadFailed(FailureKind::lineTooLong, {"USERS.DAT"});
  diagnosis.config.taken = 1;
  // This reason sets the case apart from an ordinary line that is too long. Without it the cause
  // would give the length and advise converting the line ends, which cannot help a file that has
  // no text.
  diagnosis.fault->reason = kOnlyNulBytes;
  // Ends in an open parenthesis on purpose: each system's expected text adds its own likely source
  // of the NUL bytes and closes it.
  const std::string text =
      "line 2 of RATIOMON.CFG (the leech note) holds only NUL bytes, more than 32766 of them "
      "without a line end: RATIOMON.CFG is no text file (";
  EXPECT_EQ(CauseText::failure(diagnosis, Teller::run, kUnix),
            text + "a device such as /dev/zero, or a pipe that sends nothing else)");
  // Windows has no such device; a crash there can leave a file of zeros.
  EXPECT_EQ(CauseText::failure(diagnosis, Teller::run, kWindows),
            text +
                "a file that a crash left full of zero bytes, or a pipe that sends nothing "
                "else)");
}

}  // namespace
}  // namespace ratiomon
