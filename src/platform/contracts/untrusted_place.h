#pragma once

#include <string>

namespace ratiomon {

// A folder or a file that a user other than root could change, found on the way to a file a
// run by root is to open: a name there may have been planted by that user (a link to one of
// root's own files), so root takes none of it.
struct UntrustedPlace {
  enum class Why {
    ownedByOther,    // it belongs to `owner`
    othersMayWrite,  // it is root's, but users other than root may write it
  };

  std::string path;   // as the system names it, from / down
  std::string owner;  // its owner by name, "#1001" for a number without one
  Why why = Why::ownedByOther;
  bool folder = true;  // a folder, rather than the file itself
};

}  // namespace ratiomon
