#pragma once

namespace ratiomon {

// The 28 byte ranges of a user record, in file order.
enum class RecordField {
  username,
  password,
  security,
  reserved49,
  cityState,
  lastOnDate,
  lastOnTime,
  lastFileCheck,
  downloads,
  uploads,
  reserved100,
  voicePhone,
  dataPhone,
  reserved131,
  timesOn,
  doorsEntered,
  messagesEntered,
  reserved138,
  expireDate,
  expireSecurity,
  reserved974,
  birthday,
  comment,
  reserved1068,
  statusNote,
  reserved1109,
  deleteFlag,
  reserved1138,
};

}  // namespace ratiomon
