/*
 * Turns one formatted English message into a LoadFileError with a Dutch reason. LibraryError peels
 * the location off the front of the text, as a line number or a byte position, and then looks for
 * the first table entry that occurs anywhere in the rest. The three predicates at the end search
 * the untouched English text, so they have to be asked before a message is translated.
 */
#include "core/dump/library_messages.h"

#include <charconv>
#include <string>

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

constexpr std::string_view kNotAFormatFile = "onleesbaar: het bestand volgt dit formaat niet";
// One constant serves the table, the endMissing flag and SaysNoEndRecord, so the three cannot come
// to differ on the wording.
constexpr std::string_view kNoEndRecord = "no end-of-file record";

// The library's reasons, in English, as the program says them. What is not
// in the table is a file that does not follow the format, said as such.
struct Reason {
  std::string_view english;
  std::string_view dutch;
};
// The first match wins, so order counts. "too many warnings" stands first because StopOnError puts
// it in front of the last warning: with "checksum mismatch" behind it, the message must still be
// reported as a reader that got stuck.
constexpr Reason kReasons[] = {
    {"too many warnings", "de lezer komt niet verder: het bestand volgt dit formaat niet"},
    {"no progress", "de lezer komt niet verder: het bestand volgt dit formaat niet"},
    {kNoEndRecord, "geen eindrecord: het bestand is niet compleet"},
    {"checksum mismatch", "controlegetal klopt niet"},
    {"hexadecimal digit expected", "hexadecimaal cijfer verwacht"},
    {"hexadecimal number expected", "hexadecimaal getal verwacht"},
    {"decimal number expected", "decimaal getal verwacht"},
    {"binary number expected", "binair getal verwacht"},
    {"base85 digit expected", "base85-cijfer verwacht"},
    {"file contains no data", "bevat geen gegevens"},
    {"no data", "bevat geen gegevens"},
    {"garbage", "geen record: de regel hoort niet bij dit formaat"},
    {"end-of-line expected", "regeleinde verwacht"},
    {"end of line expected", "regeleinde verwacht"},
    {"record type", "onbekend recordtype"},
    {"record length", "ongeldige recordlengte"},
    {"invalid record length", "ongeldige recordlengte"},
    {"line length invalid", "ongeldige regellengte"},
    {"line too long", "regel te lang"},
    {"data length", "ongeldige lengte van de gegevens"},
    {"bad length", "ongeldige lengte"},
    {"short input file", "het bestand is te kort: niet compleet"},
    {"short address", "adres te kort"},
    {"address expected", "adres verwacht"},
    {"expected address", "adres verwacht"},
    {"data expected", "gegevens verwacht"},
    {"bad magic number", "geen bestand van dit formaat (kenmerk klopt niet)"},
    {"termination record should be last", "gegevens na het eindrecord"},
    {"redundant termination record", "tweede eindrecord"},
    {"data record count mismatch", "aantal records klopt niet"},
    {"ignoring unknown record", "onbekend recordtype"},
    {"premature end", "het bestand houdt midden in een record op: niet compleet"},
    {"end record", "geen eindrecord: het bestand is niet compleet"},
    {"illegal character", "ongeldig teken"},
    {"syntax error", std::string_view(kNotAFormatFile)},
};

}  // namespace

// The message is "FILE: LINE: reason" or "FILE: reason"; the file is
// always standard input, as the reader is given its bytes.
LoadFileError LibraryError(std::string_view text) {
  LoadFileError error;
  constexpr std::string_view kName = "standard input: ";
  if (text.starts_with(kName)) text.remove_prefix(kName.size());
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > 0 && digits < 9 && text.substr(digits, 2) == ": ") {
    std::from_chars(text.data(), text.data() + digits, error.line);
    text.remove_prefix(digits + 2);
  }
  std::string at;  // binary formats name the byte instead of the line
  if (text.starts_with("0x")) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string_view::npos && colon < 12) {
      // For "0x1F: " the colon is at 4, so the two characters after "0x" give " (bij byte 1Fh)".
      at = " (bij byte " + std::string(text.substr(2, colon - 2)) + "h)";
      text.remove_prefix(colon + 2);
    }
  }
  if (text.starts_with("warning: ")) text.remove_prefix(9);
  // Only this wording sets endMissing; the "end record" entry yields the same Dutch reason but
  // leaves the flag false.
  error.endMissing = Contains(text, kNoEndRecord);
  for (const Reason& r : kReasons) {
    if (Contains(text, r.english)) {
      error.reason = std::string(r.dutch) + at;
      return error;
    }
  }
  // No entry matched: the English text is dropped, but the line or byte position is kept.
  error.reason = std::string(kNotAFormatFile) + at;
  return error;
}

// Searched anywhere in the text, as the file name and line can come before the word. StopOnError
// relies on the answer: a warning may let reading go on, other text is held until exit is called.
bool IsLibraryWarning(std::string_view message) { return Contains(message, "warning: "); }
bool SaysNotARecord(std::string_view message) { return Contains(message, "garbage"); }
bool SaysNoEndRecord(std::string_view message) { return Contains(message, kNoEndRecord); }
