/*
 * Maps each console control event to raising the stop, cancelling a read and waiting.
 */
#include "platform/windows/control_response.h"

namespace ratiomon {

BOOL ControlResponse::respond(DWORD event, System& system) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      system.raiseStop();
      // Ends at once when no read is marked.
      while (system.cancelRead()) {
        if (system.waitForEnd(kCancelIntervalMs)) {
          break;
        }
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      system.raiseStop();
      // Unlike the loop above, keeps waiting even when no read is marked.
      do {
        system.cancelRead();
      } while (!system.waitForEnd(kCancelIntervalMs));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace ratiomon
