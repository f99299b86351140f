/*
 * Words the two refusals that keep files apart, each with its cure: a run by root in a place
 * others can write, and one file under two names. Both functions read an optional of the diagnosis
 * without testing it, so untrustedCause may be called only when `untrusted` is set, and clashCause
 * only when `clash` is.
 */
#include "run/diagnosis/refusal_causes.h"

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

namespace {

// The command that runs the program as `owner`: sudo takes a user without a name by number,
// quoted so that a shell does not read it as a comment, and a systemd unit the bare number.
std::string asOwner(const std::string& owner, CauseText::Teller teller) {
  // For a run, the owner "#1001" gives sudo -u '#1001' ratiomon and User=1001, while the owner
  // "board" goes into both places as it is.
  const bool numbered = owner.starts_with('#');
  const std::string program = teller == CauseText::Teller::preview   ? "ratiomon-preview"
                              : teller == CauseText::Teller::nightly ? "ratiomon-nightly"
                                                                     : "ratiomon";
  return "sudo -u " + (numbered ? "'" + owner + "'" : owner) + " " + program +
         " (and User=" + (numbered ? owner.substr(1) : owner) + " in a systemd unit)";
}

// The place, named as what it is to the run.
std::string placeWords(const RunDiagnosis& diagnosis, const UntrustedPlace& place) {
  // The failed step decides the words: the configuration goes by its fixed name whatever path the
  // place holds, and a folder before the user file is told with the file it leads to. Without a
  // fault, or at any other step, the place's own path is shown.
  if (diagnosis.fault && diagnosis.fault->step == RunStep::checkConfig) {
    return std::string(kConfig);
  }
  if (diagnosis.fault && diagnosis.fault->step == RunStep::checkUserPath) {
    return place.folder
               ? "the folder " + shown(place.path) + " on the way to " + userFile(diagnosis)
               : userFile(diagnosis);
  }
  return (place.folder ? "the folder " : "the file ") + shown(place.path);
}

// `first` picks the side of the clash. A side marked isPath came from the user file's path and is
// worded as the user file; a fixed name is shown as it stands.
std::string named(const DistinctFiles::Clash& clash, const RunDiagnosis& diagnosis, bool first) {
  const bool isPath = first ? clash.firstIsPath : clash.secondIsPath;
  const std::string& name = first ? clash.first : clash.second;
  return isPath ? userFile(diagnosis) : shown(name);
}

}  // namespace

std::string untrustedCause(const RunDiagnosis& diagnosis, CauseText::Teller teller) {
  const UntrustedPlace& place = *diagnosis.untrusted;
  const char* const who = teller == CauseText::Teller::run       ? "this run"
                          : teller == CauseText::Teller::nightly ? "this night"
                                                                 : "this preview";
  std::string cause = std::string(who) + " is root's, and " + placeWords(diagnosis, place);
  cause += place.why == UntrustedPlace::Why::ownedByOther
               ? " belongs to the user " + shown(place.owner)
               : " may be written by users other than root";
  // This clause starts with "who", so both endings above must close on a user or users; a new
  // reason needs the same ending.
  cause +=
      ", who could have planted a name there, such as a link to one of root's own files, that a "
      "run by root would write through; ";
  switch (teller) {
    case CauseText::Teller::run:
      cause += "this run refused and changed nothing";
      break;
    case CauseText::Teller::nightly:
      cause += "this night refused and ran nothing";
      break;
    case CauseText::Teller::preview:
      cause += "a run by root is refused there and changes nothing";
      break;
  }
  // With a known owner the cure is a ready command. Where others merely have write permission
  // there is no one user to name, so the advice is to take that permission away or to run as the
  // board's user.
  if (place.why == UntrustedPlace::Why::ownedByOther) {
    return cause + ": run it as that user, such as with " + asOwner(place.owner, teller);
  }
  return cause + ": let only root write it (chmod go-w " + shown(place.path) +
         "), or run it as the board's user, with sudo -u and that user's name";
}

std::string clashCause(const RunDiagnosis& diagnosis, CauseText::Teller teller) {
  const DistinctFiles::Clash& clash = *diagnosis.clash;
  const char* const refused =
      teller == CauseText::Teller::run       ? "this run refused and changed nothing"
      : teller == CauseText::Teller::nightly ? "this night refused to go on"
                                             : "a run refuses it and changes nothing";
  // The sides keep the order DistinctFiles gave them: for two opened files the one already open
  // comes first, and for a reserved name the user file's path does.
  return named(clash, diagnosis, true) + " and " + named(clash, diagnosis, false) +
         " are one file (a link, or another name for it), and a run would write the one over "
         "the other; " +
         refused + ": give each its own file";
}

}  // namespace ratiomon::causes
