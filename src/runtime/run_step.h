#pragma once

#include <cstdint>

namespace ratiomon {

// Where a run is, in the order of its work: the first half of the failure report's location
// ("00F0:0002" is a failed log close on a full disk). Like the failure codes, operators quote
// these, so each step keeps its value whatever is added or moved; new steps take new values.
enum class RunStep : std::uint16_t {
  openConfig = 0x0010,
  loadSettings = 0x0020,
  openUserFile = 0x0030,
  openLog = 0x0040,
  drawTemplate = 0x0050,
  countUsers = 0x0060,
  readRecord = 0x0070,
  applyRules = 0x0080,
  writeBack = 0x0090,
  showRecord = 0x00A0,
  pollKeyboard = 0x00B0,
  closeUserFile = 0x00C0,
  closeConfig = 0x00D0,
  writeSummary = 0x00E0,
  closeLog = 0x00F0,
  syncLog = 0x0100,
  lockLog = 0x0110,
  keepLog = 0x0120,
  checkStartFolder = 0x0130,  // a run by root: whether another user could plant names here
  checkConfig = 0x0140,       // a run by root: whether another user could have written RATIOMON.CFG
  checkUserPath = 0x0150,     // a run by root: the folders on the way to the user file, and it
  openJournal = 0x0160,
  writeJournal = 0x0170,
  syncJournal = 0x0180,
  endJournal = 0x0190,
  mendJournal = 0x01A0,
  keepJournal = 0x01B0,
};

}  // namespace ratiomon
