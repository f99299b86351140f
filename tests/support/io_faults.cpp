#include "support/io_faults.h"

#include <cstdlib>

#include "support/built_programs.h"

namespace ratiomon::testing {

IoFaults::IoFaults(const Plan& plan) {
  set("LD_PRELOAD", RATIOMON_IO_FAULTS);
  // A sanitized program wants its runtime first among the libraries; this one only wraps
  // system calls and can come before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  set("ASAN_OPTIONS",
      std::string(asan == nullptr ? "" : std::string(asan) + ":") + "verify_asan_link_order=0");
  if (plan.chunk > 0) {
    set("RATIOMON_FAULTS_CHUNK", std::to_string(plan.chunk));
  }
  if (plan.writeNothing) {
    set("RATIOMON_FAULTS_WRITE_NOTHING", "1");
  }
  if (plan.syncErrno != 0) {
    set("RATIOMON_FAULTS_SYNC_ERRNO", std::to_string(plan.syncErrno));
  }
  if (plan.lockErrno != 0) {
    set("RATIOMON_FAULTS_LOCK_ERRNO", std::to_string(plan.lockErrno));
  }
  if (!plan.syncTrace.empty()) {
    set("RATIOMON_FAULTS_SYNC_TRACE", plan.syncTrace);
  }
  if (plan.cutAt) {
    set("RATIOMON_FAULTS_CUT", std::to_string(*plan.cutAt) + ":" + std::to_string(plan.cutTo));
  }
  if (!plan.pauseCall.empty()) {
    set("RATIOMON_FAULTS_PAUSE", plan.pauseCall + ":" + std::to_string(plan.pauseAt));
  }
  if (!plan.pauseOpen.empty()) {
    set("RATIOMON_FAULTS_PAUSE_OPEN", plan.pauseOpen);
  }
  if (!plan.pauseCall.empty() || !plan.pauseOpen.empty()) {
    set("RATIOMON_FAULTS_PAUSE_NOTE", plan.pauseNote);
    set("RATIOMON_FAULTS_PAUSE_GO", plan.pauseGo);
  }
  if (!plan.holdSignalsUntil.empty()) {
    set("RATIOMON_FAULTS_HOLD_SIGACTION", plan.holdSignalsUntil);
  }
}

IoFaults::~IoFaults() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

bool IoFaults::available() {
  // The module is this build's, for this build's own programs run by this system's loader: not
  // for the programs of another build (ratiomon.exe under wine, a cross build's under its
  // emulator), nor for this build's under qemu-user, nor for static ones.
#ifdef RATIOMON_EMULATOR
  if (sizeof(RATIOMON_EMULATOR) > 1) {
    return false;
  }
#endif
  return !programIsWindows() && ratiomonBinary() == builtRatiomon();
}

void IoFaults::set(const char* name, const std::string& value) {
  const char* before = std::getenv(name);
  saved_.emplace_back(name, before == nullptr ? std::nullopt : std::optional<std::string>(before));
  ::setenv(name, value.c_str(), 1);
}

}  // namespace ratiomon::testing
