#include "report/status_screen.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
void StatusScreen::drawTemplate() {}
void StatusScreen::showRecord(float, bool, const UserRecord&, const RecordValues&, const RunTotals&) {}

}  // namespace ratiomon
