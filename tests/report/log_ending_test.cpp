/*
 * Checks what LogEnding says of a log fed to it in order through take(): whether it holds entries
 * but no complete summary, and whether it ends with a line end. A table pairs whole logs with the
 * expected judgement, built by joining or cutting one header, one entry and one summary. Each log
 * goes through a new LogEnding for each piece size, so what the object carries from one take() to
 * the next decides the result.
 */
#include "report/log_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ratiomon {
namespace {

const std::string kHeader =
    "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 07-04-1996\r\n"
    "-----------------------------------------------------------------\r\n"
    "\r\n";
const std::string kEntry =
    "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
// Opens with the same dashes as the header's second line, so dashes alone do not show that a
// summary was reached.
const std::string kSummary =
    "-----------------------------------------------------------------\r\n\r\n"
    "TOTAL # OF USERS ---------> 5 \r\n\r\n"
    "TOTAL # OF LEECHES -------> 2 ( 40 %)\r\n\r\n"
    "TOTAL # OF NEW LEECHES ---> 1 \r\n\r\n"
    "TOTAL # OF UNLEECHES -----> 1 \r\n";

// The judgement of whole logs, each also taken in pieces of every size from 1 byte up, so that
// no mark or line end split between two pieces is missed.
TEST(LogEndingTest, ALogWithEntriesAndNoSummaryIsUnfinished) {
  const struct {
    const char* what;
    std::string log;
    bool unfinished;
  } cases[] = {
      {"an empty file", "", false},
      {"a header alone", kHeader, false},
      {"a finished log without entries", kHeader + kSummary, false},
      {"a finished log", kHeader + kEntry + kEntry + kSummary, false},
      {"entries and no summary", kHeader + kEntry + kEntry, true},
      {"an entry cut short", kHeader + kEntry + kEntry.substr(0, 30), true},
      {"a summary cut short", kHeader + kEntry + kSummary.substr(0, kSummary.size() - 5), true},
      {"a summary without its last line end",
       kHeader + kEntry + kSummary.substr(0, kSummary.size() - 2), true},
      {"zeros after the entries, as a power cut leaves", kHeader + kEntry + std::string(700, '\0'),
       true},
      {"a name that forges the summary's last line",
       kHeader + "\r\nTOTAL # OF UNLE     LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n",
       true},
      {"an older log of another program", "an older log\r\n", false},
  };
  for (const auto& c : cases) {
    // The sizes run one past the log's length: at the length itself the log comes whole, and the
    // empty log still gets one round, in which take() is not called.
    for (std::size_t piece = 1; piece <= c.log.size() + 1; ++piece) {
      LogEnding ending;
      for (std::size_t at = 0; at < c.log.size(); at += piece) {
        ending.take(std::string_view(c.log).substr(at, piece));
      }
      ASSERT_EQ(ending.unfinished(), c.unfinished) << c.what << ", pieces of " << piece;
      ASSERT_EQ(ending.endsLine(), c.log.ends_with("\r\n")) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace ratiomon
