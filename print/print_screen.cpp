#include "print/print_screen.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channels/channel_table.h"
#include "console/console.h"
#include "console/program_state.h"
#include "console/toolkit.h"
#include "core/print/printed_list.h"
#include "core/text/ascii.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"
#include "platform/printer.h"

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
// From column 9 to column 78, inside the frame, on rows 14 to 22.
constexpr std::size_t kReasonWidth = 70;
constexpr std::size_t kReasonRows = 9;

// Chosen from PrinterDestination on first use, which comes after the
// options are read, and kept for the rest of the run.
std::unique_ptr<platform::Printer> channel;

platform::Printer& PrinterChannel() {
  // Asked on every call, so a test printer wins over a channel already made and is never stored.
  if (platform::Printer* test = platform::PrinterForTests()) return *test;
  if (!channel)
    channel = platform::MakePrinter(
        PrinterDestination,
        platform::PrintFormatNamed(PrinterFormat).value_or(platform::PrintFormat::Auto));
  return *channel;
}

std::uint8_t Capital(std::uint8_t ch) {
  return static_cast<std::uint8_t>(text::AsciiUpper(static_cast<char>(ch)));
}

std::uint8_t NextPolledChar() {
  std::uint8_t ch = 0;
  while (!PollKey(ch)) WaitForKey(NoTimeLimit);
  return ch;
}

// The prompt in light cyan at column 9, the field in white from fieldColumn.
void AskField(int row, const char* prompt, int fieldColumn, int maxLength, std::string& text) {
  SetTextColour(11);
  GoToXY(9, row);
  Write(prompt);
  // ReadPrintField starts from these, not from the cursor. The name's 30-character prompt fills
  // columns 9 to 38, so its field begins at 39.
  ScreenX = fieldColumn;
  ScreenY = row;
  SetTextColour(15);
  ReadPrintField(maxLength, text);
}

void AskData(std::string& name, std::string& project) {
  for (;;) {
    AskField(7, "Voer de naam van de klant in: ", 39, PrintedNameLength, name);
    // Unlike the name, this field leaves a blank column after its prompt.
    AskField(9, "Voer het projectnummer in: ", 37, PrintedProjectLength, project);

    SetTextColour(10);
    GoToXY(9, 13);
    Write("Gegevens goed ingevoerd? ");
    SetTextColour(12);
    Write("J/N");
    GoToXY(WhereX() - 3, WhereY());

    std::uint8_t answer = Capital(ReadKey());
    if (answer == kEnter || answer == 'J') return;
    // Both must be empty before another round, since ReadPrintField appends to what it is given
    // and counts it towards the limit.
    name.clear();
    project.clear();
  }
}

// The reason in the screen's code page, wrapped at blanks onto the rows
// under the message, so that a long one (a path) is read whole: what the
// printer said about itself, so that the user knows what to fix.
std::vector<std::string> ShownReason(const std::string& reason) {
  std::string text;
  for (std::size_t i = 0; i < reason.size();) {
    std::size_t size = 1;
    const std::optional<char32_t> c = text::DecodeUtf8(reason, i, size);
    i += size;
    const std::optional<std::uint8_t> byte = c ? text::UnicodeToCp437(*c) : std::nullopt;
    text.push_back(static_cast<char>(byte && *byte >= 0x20 ? *byte : '?'));
  }
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size() && rows.size() < kReasonRows) {
    std::size_t end = std::min(text.size(), start + kReasonWidth);
    if (end < text.size()) {
      // Break at the last blank that fits; a word longer than the row is cut.
      const std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > start) end = blank;
    }
    rows.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  return rows;
}

// The message where the question stood, and under it the reason.
void Notice(const char* text, const std::string& reason) {
  SetTextColour(12);
  GoToXY(9, 13);
  Write(text);
  if (!reason.empty()) {
    int row = 14;
    for (const std::string& line : ShownReason(reason)) {
      GoToXY(9, row++);
      Write(line);
    }
    GoToXY(9 + static_cast<int>(std::string_view(text).size()), 13);
  }
  ReadKey();
}

bool PrinterReady() { return PrinterChannel().Ready(); }

}  // namespace

void OpenPrinterChannel() { channel.reset(); }

void ReadPrintField(int maxLength, std::string& text) {
  std::uint8_t ch = 0;
  do {
    GoToXY(ScreenX, ScreenY);
    ch = Capital(NextPolledChar());
    if (PrintFieldTakes(maxLength == PrintedProjectLength ? PrintField::Project : PrintField::Name,
                        ch)) {
      WriteChar(ch);
      ++ScreenX;
      text.push_back(static_cast<char>(ch));
    } else if (ch == kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        GoToXY(ScreenX - 1, ScreenY);
        Write(" ");
        --ScreenX;
      } else {
        WriteChar(7);
      }
    }
  } while (ch != kEnter && static_cast<int>(text.size()) < maxLength);
}

void PrintListScreen() {
  ClearWindow();
  std::string name;
  std::string project;

  SetWindow(1, 1, 79, 25);
  SetTextColour(12);
  GoToXY(25, 2);
  Write("Printen van gegevens op papier");

  AskData(name, project);

  if (!PrinterReady()) {
    Notice("Printer is niet gereed - Druk een toets ", PrinterChannel().Reason());
    return;
  }
  // A printer that fails on the way costs the printout, not the list.
  PrinterChannel().SetSubject(name);
  if (!PrinterChannel().Print(PrintedList(ChannelTable, name, project, DateText)))
    Notice("Printer fout - Druk een toets", PrinterChannel().Reason());
}
