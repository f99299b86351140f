/*
 * Generates a board file by running the make_board program and hands back the bytes it wrote,
 * throwing when the program reports a nonzero exit status.
 */
#include "support/large_board.h"

#include <stdexcept>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon::testing {

std::string largeBoard(const std::string& path, int records, int seed, int leechPercent,
                       int uploaderPercent) {
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the folder is empty and
  // "." is used below.
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  ProgramRun generator{RATIOMON_MAKE_BOARD,
                       {"large", path, std::to_string(records), std::to_string(seed),
                        std::to_string(leechPercent), std::to_string(uploaderPercent)},
                       folder.empty() ? "." : folder};
  if (generator.run().exitStatus != 0) {
    throw std::runtime_error("make_board failed for " + path);
  }
  return TempDir::read(path);
}

}  // namespace ratiomon::testing
