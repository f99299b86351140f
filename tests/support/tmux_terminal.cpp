/*
 * Runs a program in a detached tmux session and reads the screen back as text or as coloured
 * cells. Each object has its own tmux server, reached through its socket name, and every action is
 * a separate tmux command run through the shell. Nothing reports when the program draws or ends,
 * so the waiting methods capture the pane every 20 milliseconds until what they look for shows or
 * the stretched deadline passes. The program's exit status is likewise read off the screen, from
 * the EXIT= text that the session's shell prints.
 */
#include "support/tmux_terminal.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/time_allowed.h"

namespace ratiomon::testing {

namespace {

// Makes the text one shell word. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'. The constructor quotes
// the folder twice, once for the shell in the pane and again, within the whole command, for the
// shell that starts tmux.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Reads to the end of the output before closing the pipe, so it returns only when the command has
// closed its output. The exit status is dropped: a command that fails just gives whatever it
// printed.
std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("cannot run " + command);
  }
  std::array<char, 4096> buffer{};
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    output.append(buffer.data(), got);
  }
  pclose(pipe);
  return output;
}

// Together with the process id this keeps socket and configuration names apart, both between
// terminals of one test program and between test programs running side by side.
int counter = 0;

// Reads one UTF-8 character starting at text[at].
std::string utf8At(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte tells the length: 0x41 is one byte, 0xC3 starts two, 0xE2 three and 0xF0 four. A
  // character cut off by the end of the text comes back short, and the position then lies past the
  // end, which ends the caller's loop.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  std::string glyph = text.substr(at, length);
  at += length;
  return glyph;
}

}  // namespace

bool TmuxTerminal::available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(const std::string& command, const std::string& folder, int columns,
                           int rows) {
  socket_ = "ratiomon-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  configPath_ = "/tmp/" + socket_ + ".conf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // tmux reads it. A status line would take a row from the program, and a nonzero escape time
  // would hold back a typed Escape.
  std::ofstream(configPath_) << "set -g status off\n"
                                "set -g default-terminal screen\nset -g escape-time 0\n";
  // The shell stays after the program, as an operator's would: it prints the exit status where
  // its prompt would go and then keeps the pane open for reading. The program sees a UTF-8
  // locale, whatever the tests were started in, unless the command sets another.
  tmux("-f " + quote(configPath_) + " new-session -d -x " + std::to_string(columns) + " -y " +
       std::to_string(rows) + " -s run -c " + quote(folder) + " " +
       quote("cd " + quote(folder) + " && export LC_ALL=C.UTF-8 && " + command +
             "; printf 'EXIT=%d' $?; exec sleep 100000"));
}

// The sleeping shell would keep the session alive long after the test, so the server is ended
// explicitly; being this object's own, it takes no other session with it.
TmuxTerminal::~TmuxTerminal() {
  tmux("kill-server");
  std::remove(configPath_.c_str());
}

std::string TmuxTerminal::tmux(const std::string& arguments) {
  return shell("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

// tmux takes an argument that names a key, such as Enter, as that key and types other text as it
// stands.
void TmuxTerminal::sendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys -t run";
  for (const std::string& key : keys) {
    arguments += ' ';
    arguments += quote(key);
  }
  tmux(arguments);
}

int TmuxTerminal::waitForExit(int secondsAllowed) {
  const auto deadline = deadlineAfter(secondsAllowed);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& line : lines()) {
      // Keys typed after the end are echoed by the terminal in front of it ("^[EXIT=0").
      const std::size_t at = line.find("EXIT=");
      if (at != std::string::npos) {
        // Skips the five characters of "EXIT=" and reads the digits after them: "^[EXIT=3" is
        // found at 2 and read from 7, giving 3. The first such text on the screen counts, so the
        // program must not show it itself.
        return std::atoi(line.c_str() + at + 5);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int TmuxTerminal::waitForExitAnswering(const std::string& prompt, int* promptRow,
                                       int secondsAllowed) {
  *promptRow = 0;
  const auto deadline = deadlineAfter(secondsAllowed);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> rows = lines();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::size_t at = rows[row].find("EXIT=");
      if (at != std::string::npos) {
        return std::atoi(rows[row].c_str() + at + 5);
      }
      // The row, counted from 1, also records that the prompt was answered. The prompt can stay on
      // the screen through later captures, and without this test each of them would send another
      // Enter.
      if (*promptRow == 0 && rows[row].rfind(prompt, 0) == 0) {
        *promptRow = static_cast<int>(row) + 1;
        sendKeys({"Enter"});
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

bool TmuxTerminal::waitForText(const std::string& text, int secondsAllowed) {
  const auto deadline = deadlineAfter(secondsAllowed);
  while (std::chrono::steady_clock::now() < deadline) {
    // Searches the capture as one string, so text that wraps onto the next row has a newline in it
    // and is not found.
    if (tmux("capture-pane -p -t run").find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> TmuxTerminal::lines() {
  std::vector<std::string> rows;
  const std::string text = tmux("capture-pane -p -t run");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end - start));
    // The last row may lack a newline; substr() has then already taken all that was left. A
    // newline at the very end adds no empty row.
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return rows;
}

// Rows are numbered as tmux does: 0 is the top of the visible screen and negative numbers reach
// back into the history. The result is 25 rows of 80 cells whatever range was asked for.
std::vector<std::vector<TmuxTerminal::Cell>> TmuxTerminal::captureFrom(int first, int last) {
  // -e keeps the colours as SGR sequences, -N the trailing blanks.
  const std::string text = tmux("capture-pane -p -e -N -t run -S " + std::to_string(first) +
                                " -E " + std::to_string(last));
  std::vector<std::vector<Cell>> rows(1);
  Cell pen;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\n') {
      rows.emplace_back();  // the colours carry over from the line before
      ++at;
      continue;
    }
    if (c == '\x1b' && at + 1 < text.size() && text[at + 1] == '[') {
      const std::size_t end = text.find('m', at);
      std::vector<int> parameters;
      std::string number;
      for (std::size_t i = at + 2; i <= end; ++i) {
        if (i == end || text[i] == ';') {
          // An empty parameter counts as 0, so a bare "ESC[m" resets the colours. "ESC[1;31m"
          // gives 1 and 31: the 1 matches no case below and is passed over, and the 31 sets
          // foreground 1.
          parameters.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
          number.clear();
        } else {
          number += text[i];
        }
      }
      for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i];
        if (p == 0) {
          pen.foreground = pen.background = -1;
        } else if (p >= 30 && p <= 37) {
          pen.foreground = p - 30;
        } else if (p >= 90 && p <= 97) {
          // Bright colours follow the eight plain ones: 93 becomes 11, the same number that
          // 38;5;11 gives.
          pen.foreground = p - 90 + 8;
        } else if (p == 39) {
          pen.foreground = -1;
        } else if (p >= 40 && p <= 47) {
          pen.background = p - 40;
        } else if (p >= 100 && p <= 107) {
          pen.background = p - 100 + 8;
        } else if (p == 49) {
          pen.background = -1;
        } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
          (p == 38 ? pen.foreground : pen.background) = parameters[i + 2];
          // Steps over the 5 and the colour number, which would otherwise be read as codes of
          // their own: in 48;5;31 the 31 would also set the foreground.
          i += 2;
        }
      }
      at = end + 1;
      continue;
    }
    Cell cell = pen;
    cell.glyph = utf8At(text, at);
    rows.back().push_back(cell);
  }
  // Pads short captures with default cells and drops what lies beyond, including the empty row
  // that a final newline opens after a full screen, so callers can index any cell of an 80 by 25
  // screen.
  rows.resize(25);
  for (auto& row : rows) {
    row.resize(80);
  }
  return rows;
}

}  // namespace ratiomon::testing
