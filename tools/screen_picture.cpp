// Draws the screen a run leaves as an SVG picture, from the program's own cell model: the run is
// the real checker over the files of a folder, shown on a display that only keeps the last
// frame, and each of the 80x25 cells becomes its code page 437 glyph in the PC's colours. The
// README's pictures are made with it (`cmake --build build --target pictures`).
//
//   screen_picture FOLDER PICTURE.svg
//
// The run changes the folder's files as a run does, so give it a copy.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codecs/cp437.h"
#include "platform/contracts/screen_frame.h"
#include "platform/contracts/system_platform.h"
#include "run/checker_run.h"
#include "run/run_platform.h"

namespace {

using namespace ratiomon;

// The files of one folder, whatever the current one is: the run names its files relative to it.
class FolderFiles final : public FileSystem {
 public:
  FolderFiles(FileSystem& base, std::string folder) : base_(base), folder_(std::move(folder)) {}

  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    return base_.openInput(in(path));
  }
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override {
    return base_.createOutput(in(path));
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return base_.createNew(in(path));
  }
  std::unique_ptr<LogFile> openLog(const std::string& path) override {
    return base_.openLog(in(path));
  }
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override {
    return base_.openAppend(in(path));
  }
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override {
    return base_.inspectLog(in(path));
  }
  std::unique_ptr<SharedFile> openShared(const std::string& path) override {
    return base_.openShared(in(path));
  }
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override {
    return base_.openReadOnly(in(path));
  }
  void checkCreateOutput(const std::string& path) override { base_.checkCreateOutput(in(path)); }
  void checkOpenShared(const std::string& path) override { base_.checkOpenShared(in(path)); }
  bool exists(const std::string& path) const override { return base_.exists(in(path)); }
  bool oneFile(const std::string& path, const std::string& name) override {
    return base_.oneFile(in(path), in(name));
  }
  bool runsAsRoot() const override { return base_.runsAsRoot(); }
  std::optional<UntrustedPlace> untrustedStart() override { return base_.untrustedStart(); }
  std::optional<UntrustedPlace> untrustedPath(const std::string& path) override {
    return base_.untrustedPath(in(path));
  }

 private:
  std::string in(const std::string& path) const { return folder_ + "/" + path; }

  FileSystem& base_;
  std::string folder_;
};

class LastFrame final : public Display {
 public:
  void update(const ScreenFrame& frame) override { last = frame; }
  void flush(const ScreenFrame& frame) override { last = frame; }
  void release(const ScreenFrame& frame) override { last = frame; }
  ScreenFrame last;
};

class NoKeys final : public Keyboard {
 public:
  std::string readKey() override { return {}; }
};

class NoConsole final : public Console {
 public:
  bool interactive() override { return false; }
  void write(std::string_view) override {}
  void waitForKey() override {}
};

// The date only goes into the log, never onto the screen; a fixed one keeps the run the same.
class FixedClock final : public Clock {
 public:
  CalendarDate today() override { return CalendarDate{12, 24, 1993}; }
  std::int64_t milliseconds() override { return 0; }
};

class NoStop final : public StopRequest {
 public:
  bool requested() override { return false; }
};

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
// From the top of a cell to the base line of its glyph.
constexpr int kBaseLine = 15;

// The 16 colours of the PC's text modes, as VGA shows them.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::string escaped(std::string_view glyph) {
  if (glyph == "&") {
    return "&amp;";
  }
  if (glyph == "<") {
    return "&lt;";
  }
  if (glyph == ">") {
    return "&gt;";
  }
  return std::string(glyph);
}

bool blank(std::uint8_t byte) {
  return byte == ' ' || byte == 0 || byte == 0xFF;
}

// Each row as runs of one background, then its glyphs as runs of one foreground, each glyph
// placed at its own cell so that the grid holds in any monospace font.
std::string picture(const ScreenFrame& frame) {
  const int width = kScreenColumns * kCellWidth;
  const int height = kScreenRows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  svg += "<g shape-rendering=\"crispEdges\">\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns;) {
      const int background = frame.at(row, column).background & 7;
      int end = column;
      while (end <= kScreenColumns && (frame.at(row, end).background & 7) == background) {
        ++end;
      }
      svg += "<rect x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
             std::to_string((row - 1) * kCellHeight) + "\" width=\"" +
             std::to_string((end - column) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + std::string(kPalette[background]) +
             "\"/>\n";
      column = end;
    }
  }
  svg += "</g>\n";
  svg += "<g font-family=\"'DejaVu Sans Mono', Consolas, Menlo, monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\">\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns;) {
      if (blank(frame.at(row, column).byte)) {
        ++column;
        continue;
      }
      const int foreground = frame.at(row, column).foreground & 15;
      std::string xs;
      std::string text;
      for (; column <= kScreenColumns && !blank(frame.at(row, column).byte) &&
             (frame.at(row, column).foreground & 15) == foreground;
           ++column) {
        if (!xs.empty()) {
          xs += ' ';
        }
        xs += std::to_string((column - 1) * kCellWidth);
        text += escaped(Cp437::glyph(frame.at(row, column).byte));
      }
      svg += "<text x=\"" + xs + "\" y=\"" + std::to_string((row - 1) * kCellHeight + kBaseLine) +
             "\" fill=\"" + std::string(kPalette[foreground]) + "\">" + text + "</text>\n";
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_picture FOLDER PICTURE.svg\n");
    return 2;
  }
  SystemPlatform system;
  FolderFiles files(system.files(), argv[1]);
  LastFrame display;
  NoKeys keyboard;
  NoConsole console;
  FixedClock clock;
  NoStop stop;
  RunPlatform platform{files, display, keyboard, console, clock, stop};
  CheckerRun(platform).run();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << picture(display.last);
  out.close();
  if (!out) {
    std::fprintf(stderr, "screen_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
