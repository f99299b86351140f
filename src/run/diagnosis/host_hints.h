#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/settings_trace.h"
#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/run_diagnosis.h"

// What the names and texts of the system a run was on make of what a sysop wrote: a path that
// is a DOS path on Unix, ends in blanks or periods, stands in double quotes, starts with an
// editor's byte order mark or differs only in case from a file beside it; a name that Windows
// reads in the OEM code page; the words for the marks editors write; how to give a file CR LF
// line ends there. Each hint starts with "; " so that it follows the cause it explains.
namespace ratiomon::causes {

// The words for an editor's mark at the start of a text file: "the bytes FF FE, the mark of a
// file that Notepad saved as ..."; empty for none.
std::string markWords(SettingsTrace::Mark mark);

// How to mend line ends on the system the run was on.
std::string crLf(const HostConventions& host);

// What a sysop may have meant by a user file's path that names no file, or an empty one; empty
// when nothing about the path looks wrong.
std::string pathHints(const RunDiagnosis& diagnosis, const HostConventions& host);

// Where names are read in the OEM code page: the note for a path with bytes above 127, which
// Notepad never writes in that code page. Adds nothing for a path in plain ASCII.
void oemNameNote(std::string_view path, std::vector<std::string>& notes);

}  // namespace ratiomon::causes
