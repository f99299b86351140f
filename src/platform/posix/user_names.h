#pragma once

#include <sys/types.h>

#include <string>

namespace ratiomon {

// The name of the user with this number, as /etc/passwd gives it, or "#1001" for a number
// without a name (the form sudo -u takes). The programs of the tarballs are linked
// statically, where the C library's user lookup would need its shared modules at run time; a
// board's user is a local one, in /etc/passwd.
std::string userName(uid_t user);

}  // namespace ratiomon
