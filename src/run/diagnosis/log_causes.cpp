#include "run/diagnosis/log_causes.h"

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

std::string logCause(const RunDiagnosis::Fault& fault) {
  switch (fault.step) {
    case RunStep::openLog:
      return std::string(kLog) +
             " cannot be created or replaced in the current folder: " + why(fault);
    // A rule that fires writes its entry line first.
    case RunStep::applyRules:
    case RunStep::writeSummary:
    case RunStep::closeLog:
      return std::string(kLog) + " cannot be written: " + why(fault);
    default:
      return {};
  }
}

}  // namespace ratiomon::causes
