// The printout as a PDF: cairo sets the pages in one monospaced font found
// through fontconfig, at one size for the whole document, as large as the
// grid of the printout fits inside the printable area. The text is real
// text (cairo embeds the font with its Unicode map), so it can be searched
// and copied.
//
// cairo marks every page as a transparency group. Ghostscript, which turns
// a PDF into PostScript on the way to a PostScript printer and into a new
// PDF in CUPS-PDF, then paints each such page as one picture: the text is
// lost and the job grows to hundreds of kilobytes. The pages use no
// transparency at all, so qpdf takes the entry off each page before the
// document goes anywhere.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/print/printed_list.h"
#include "core/print/printout_pages.h"
#include "core/text/utf8.h"
#include "platform/print_program/print_program.h"

namespace print_program {

namespace {

constexpr const char* kTitle = "KM3712 kanalenlijst";

// The families tried in order. A match is taken only when the font itself
// proves monospaced: fontconfig copies the spacing asked for into its
// answer, so the answer's own spacing says nothing about the font.
constexpr const char* kFamilies[] = {"DejaVu Sans Mono", "Liberation Mono", "monospace"};

struct Resources {
  FcPattern* pattern = nullptr;
  cairo_font_face_t* face = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Resources() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    if (face != nullptr) cairo_font_face_destroy(face);
    if (pattern != nullptr) FcPatternDestroy(pattern);
  }
};

FcPattern* Match(const char* family) {
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(wanted, FC_SPACING, FC_MONO);
  FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  FcChar8* file = nullptr;
  if (found != nullptr &&
      (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)) {
    FcPatternDestroy(found);
    return nullptr;
  }
  return found;
}

std::string FamilyOf(FcPattern* pattern) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr)
    return "?";
  return reinterpret_cast<const char*>(family);
}

// The distinct characters of the pages, each as UTF-8.
std::set<std::string> CharactersOf(const PrintoutPages& pages) {
  std::set<std::string> out{"0"};
  for (const auto& page : pages.pages)
    for (const std::string& line : page)
      for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        // UTF-8 of our own making: only the length of each character counts.
        text::DecodeUtf8(line, i, n);
        out.insert(line.substr(i, n));
        i += n;
      }
  return out;
}

// Whether every character the pages use takes the same advance in the
// face, as the columns of the printout need: the font measured, not asked.
bool SameAdvances(cairo_t* cr, const std::set<std::string>& characters, double& advance) {
  cairo_set_font_size(cr, 1.0);
  cairo_text_extents_t cell;
  cairo_text_extents(cr, "0", &cell);
  advance = cell.x_advance;
  if (!(advance > 0)) return false;
  for (const std::string& ch : characters) {
    cairo_text_extents_t glyph;
    cairo_text_extents(cr, ch.c_str(), &glyph);
    if (std::fabs(glyph.x_advance - advance) > advance * 1e-3) return false;
  }
  return true;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The blanks that every line with text starts with: the block is centred
// on what is printed, not on its indent.
int CommonIndent(const PrintoutPages& pages) {
  int indent = -1;
  for (const auto& page : pages.pages)
    for (const std::string& line : page) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      indent = indent < 0 ? static_cast<int>(first) : std::min(indent, static_cast<int>(first));
    }
  return std::max(indent, 0);
}

bool WithoutPageGroups(const std::string& in, std::string& out, std::string& why) {
  try {
    QPDF pdf;
    pdf.processMemoryFile("printout", in.data(), in.size());
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
      page.getObjectHandle().removeKey("/Group");
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    out.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    return true;
  } catch (const std::exception& error) {
    why = std::string("qpdf kan het document niet schrijven: ") + error.what();
    return false;
  }
}

}  // namespace

bool MakePdf(std::string_view printout, const std::string& subject, const Sheet& sheet,
             std::string& pdf, std::string& why) {
  const PrintoutPages pages = SplitPrintout(printout);
  const std::set<std::string> characters = CharactersOf(pages);
  if (FcInit() == FcFalse) {
    why = "fontconfig start niet";
    return false;
  }
  std::string raw;
  Resources r;
  r.surface = cairo_pdf_surface_create_for_stream(Append, &raw, sheet.widthPt, sheet.heightPt);
  r.cr = cairo_create(r.surface);
  if (cairo_status(r.cr) != CAIRO_STATUS_SUCCESS) {
    why = "cairo kan het document niet beginnen";
    return false;
  }
  double advance = 0;
  std::string refused;
  for (const char* family : kFamilies) {
    FcPattern* found = Match(family);
    if (found == nullptr) continue;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
    cairo_set_font_face(r.cr, face);
    if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS &&
        SameAdvances(r.cr, characters, advance)) {
      r.pattern = found;
      r.face = face;
      break;
    }
    if (refused.find(FamilyOf(found)) == std::string::npos)
      refused += (refused.empty() ? "" : ", ") + FamilyOf(found);
    cairo_set_font_face(r.cr, nullptr);
    cairo_font_face_destroy(face);
    FcPatternDestroy(found);
  }
  if (r.face == nullptr) {
    why = "geen lettertype met vaste breedte";
    if (!refused.empty()) why += " (" + refused + " heeft tekens van ongelijke breedte)";
    return false;
  }
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_TITLE, kTitle);
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_SUBJECT, subject.c_str());
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATOR, "km3712");

  cairo_font_extents_t font;
  cairo_font_extents(r.cr, &font);
  const int indent = CommonIndent(pages);
  const double width = sheet.widthPt - sheet.left - sheet.right;
  const double height = sheet.heightPt - sheet.top - sheet.bottom;
  const double columns = std::max(pages.columns - indent, 1);
  // Every sheet set for a full page, so a short list looks like a long one.
  const double rows = std::max(std::max(pages.rows, PrintedPageLines), 1);
  const double size = std::min(width / (columns * advance), height / (rows * font.height));
  if (!(size > 0) || font.height <= 0) {
    why = "het papier is te klein";
    return false;
  }
  cairo_set_font_size(r.cr, size);
  const double cell = advance * size;
  // The visible text centred in the printable area, from its top down.
  const double left = sheet.left + (width - columns * cell) / 2 - indent * cell;
  const double pitch = font.height * size;
  for (const auto& page : pages.pages) {
    cairo_set_source_rgb(r.cr, 0, 0, 0);
    for (std::size_t i = 0; i < page.size(); ++i) {
      cairo_move_to(r.cr, left, sheet.top + static_cast<double>(i) * pitch + font.ascent * size);
      cairo_show_text(r.cr, page[i].c_str());
    }
    cairo_show_page(r.cr);
    Progress();
  }
  cairo_destroy(std::exchange(r.cr, nullptr));
  cairo_surface_finish(r.surface);
  if (cairo_surface_status(r.surface) != CAIRO_STATUS_SUCCESS) {
    why = "cairo kan het document niet schrijven";
    return false;
  }
  return WithoutPageGroups(raw, pdf, why);
}

}  // namespace print_program
