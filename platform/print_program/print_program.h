// The pieces of km3712-print, the one program that holds every use of the
// print libraries (CUPS, cairo, fontconfig, qpdf, libpaper). Both programs
// run it as CUPS runs a filter: the printout on its standard input, what to
// do on its command line, one line of reason on standard error and the
// outcome in its exit status. Its caller bounds every wait and ends it when
// the user stops, so nothing here needs a timer of its own.
#pragma once

#include <string>
#include <string_view>

namespace print_program {

// The exit statuses (a warning goes with Done, as a line on standard error).
enum Status { Done = 0, NotReady = 1, Failed = 2 };

// A sheet and the part of it a printer can print on, in PostScript points.
struct Sheet {
  double widthPt = 0;
  double heightPt = 0;
  double left = 0, right = 0, top = 0, bottom = 0;
};

// What the queue gets.
enum class Format { Auto, Raw, Pdf };

// A sign of life for the caller, which gives up on a print program that
// shows none for a while: a byte on descriptor 3 when that is open.
void Progress();

// The system's paper (PAPERSIZE, else the papersize file), or A4 when it
// names none; a name that is empty or unknown is a warning and A4.
Sheet SystemSheet(std::string& warning);

// A named sheet ("iso_a4_210x297mm", "Letter", "a4") with the least margins;
// false for a name that cannot be read.
bool NamedSheet(std::string_view name, Sheet& sheet);

// The printout as a PDF on the sheet, its text in a monospaced font as real
// text. False with the reason when it cannot be made.
bool MakePdf(std::string_view printout, const std::string& subject, const Sheet& sheet,
             std::string& pdf, std::string& why);

// Whether the destination (empty: the user's default) takes jobs now.
Status CheckReady(const std::string& destination, std::string& reason);

// One job of the printout on the destination, in the format asked for.
Status PrintOnQueue(const std::string& destination, Format format, std::string_view printout,
                    const std::string& subject, std::string& reason, std::string& warning);

}  // namespace print_program
