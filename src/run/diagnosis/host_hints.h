#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/run_diagnosis.h"

// What the names and texts of the system a run was on make of what a sysop wrote: a path that
// is a DOS path on Unix, ends in blanks or periods, stands in double quotes or starts with an
// editor's byte order mark; a name that Windows reads in the OEM code page; how to give a file
// CR LF line ends there. Each hint starts with "; " so that it follows the cause it explains.
namespace ratiomon::causes {

// How to mend line ends on the system the run was on.
std::string crLf(const HostConventions& host);

// What a sysop may have meant by a user file's path that names no file, or an empty one; empty
// when nothing about the path looks wrong.
std::string pathHints(const RunDiagnosis& diagnosis, const HostConventions& host);

// Where names are read in the OEM code page: the warning for a path with bytes above 127,
// which Notepad never writes in that code page. Adds nothing for a path in plain ASCII.
void oemNameWarning(std::string_view path, std::vector<std::string>& warnings);

}  // namespace ratiomon::causes
