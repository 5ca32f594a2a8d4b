/*
 * Runs a key loop over one row of the screen: a key changes the text or the 1-based place, then
 * the whole field is drawn again and the cursor put back on that place. Dots fill the unused
 * places while editing goes on, and each way out draws the field once more with spaces instead.
 * Both result flags start false and are set only on leaving.
 */
#include "console/field_editor.h"

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/toolkit.h"

namespace {

constexpr std::size_t kTextCapacity = 48;
constexpr std::uint8_t kEditFiller = 249;  // the small dot of an empty place
constexpr std::uint8_t kLeftFiller = ' ';

constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27, kDelChar = 127;
// These are second bytes, read after the 0 of an extended key: 75 after a 0 is Left, while 75 by
// itself is the letter K and is ignored.
constexpr std::uint8_t kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                       kPgDn = 81, kDel = 83;

void Show(const std::string& text, int maxLength, int x, int y, std::uint8_t filler) {
  GoToXY(x, y);
  Write(text);
  const int length = static_cast<int>(text.size());
  if (length < maxLength) WriteRepeated(filler, maxLength - length);
}

// Place is 1-based; a Place past the end of the text deletes nothing.
void DeleteAt(std::string& text, int place) {
  if (place <= static_cast<int>(text.size())) text.erase(static_cast<std::size_t>(place - 1), 1);
}

}  // namespace

void EditField(std::string& Text, bool& MoveForward, bool& StopEntry, int maxLength, int x, int y) {
  MoveForward = false;
  StopEntry = false;
  if (Text.size() > kTextCapacity) Text.resize(kTextCapacity);
  // Taken after the cut to 48 characters, so Esc gives back the shortened text.
  const std::string startText = Text;
  int place = 1;
  std::uint8_t lastKey = 0;

  Show(Text, maxLength, x, y, kEditFiller);
  GoToXY(x, y);
  while (place <= maxLength && lastKey != kEnter) {
    lastKey = ReadKey();
    if (lastKey == 0) {
      lastKey = ReadKey();
      switch (lastKey) {
        case kLeft:
          if (place > 1) --place;
          break;
        case kRight:
          // The place may go one past the text, so that a digit can be added there; in a full
          // field this step passes maxLength and ends the loop.
          if (place <= static_cast<int>(Text.size())) ++place;
          break;
        case kDel:
          DeleteAt(Text, place);
          break;
        case kEnd:
          StopEntry = true;
          Show(Text, maxLength, x, y, kLeftFiller);
          return;
        case kDown:
          MoveForward = true;
          Show(Text, maxLength, x, y, kLeftFiller);
          return;
        case kUp:
        case kPgUp:
        case kPgDn:
          Show(Text, maxLength, x, y, kLeftFiller);
          return;
        default:
          break;
      }
    } else if ((lastKey >= '0' && lastKey <= '9') || lastKey == '.') {
      // Typed one past the end of a text that Del shortened, the
      // character is added at its end.
      if (place <= static_cast<int>(Text.size()))
        Text[static_cast<std::size_t>(place - 1)] = static_cast<char>(lastKey);
      else
        Text.push_back(static_cast<char>(lastKey));
      ++place;
    } else if (lastKey == kBackspace) {
      if (place > 1 && !Text.empty()) {
        DeleteAt(Text, place - 1);
        // The space keeps the length: "14.5" with place 3 becomes "1.5 " with place 2. Del adds no
        // space, so it shortens the text.
        Text.push_back(' ');
        --place;
      }
    } else if (lastKey == kDelChar) {
      DeleteAt(Text, place);
    } else if (lastKey == kEsc || lastKey == '+' || lastKey == '-' || lastKey == '=') {
      Text = lastKey == kEsc ? startText : std::string(1, static_cast<char>(lastKey));
      Show(Text, maxLength, x, y, kLeftFiller);
      MoveForward = true;
      return;
    }
    // A text that came in longer than the field loses one character per key.
    if (static_cast<int>(Text.size()) > maxLength) Text.pop_back();
    Show(Text, maxLength, x, y, kEditFiller);
    GoToXY(x + place - 1, y);
  }
  Show(Text, maxLength, x, y, kLeftFiller);
  MoveForward = true;
}
