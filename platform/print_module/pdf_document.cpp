// The PDF side of the print module: the printout's pages as a PDF made
// with cairo, in one monospaced font found through fontconfig, at one size
// for the whole document, as large as the grid of the printout fits inside
// the margins. The text is real text (cairo embeds the font with its
// Unicode map), so it can be searched and copied.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <paper.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/print_module_abi.h"

namespace {

void Say(char* why, size_t size, const char* text) {
  if (why != nullptr && size > 0) std::snprintf(why, size, "%s", text);
}

// The families tried in order; whatever fontconfig offers for them must
// really be monospaced, or the printout's columns would not hold.
constexpr const char* kFamilies[] = {"DejaVu Sans Mono", "Liberation Mono", "monospace"};

FcPattern* FindMonospacedFont() {
  if (FcInit() == FcFalse) return nullptr;
  for (const char* family : kFamilies) {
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
    if (found == nullptr) continue;
    int spacing = 0;
    FcChar8* file = nullptr;
    if (FcPatternGetInteger(found, FC_SPACING, 0, &spacing) == FcResultMatch &&
        spacing == FC_MONO && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        file != nullptr)
      return found;
    FcPatternDestroy(found);
  }
  return nullptr;
}

struct Buffer {
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
  bool failed = false;
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  Buffer& out = *static_cast<Buffer*>(closure);
  if (out.size + length > out.capacity) {
    size_t capacity = std::max<size_t>(out.capacity * 2, out.size + length + 65536);
    auto* grown = static_cast<unsigned char*>(std::realloc(out.data, capacity));
    if (grown == nullptr) {
      out.failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    out.data = grown;
    out.capacity = capacity;
  }
  std::memcpy(out.data + out.size, data, length);
  out.size += length;
  return CAIRO_STATUS_SUCCESS;
}

// Frees what Render made when it did not finish.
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

bool Render(const KmPdfRequest& request, Buffer& out, char* why, size_t whySize) {
  Resources r;
  r.pattern = FindMonospacedFont();
  if (r.pattern == nullptr) {
    Say(why, whySize, "geen lettertype met vaste breedte (fontconfig)");
    return false;
  }
  r.face = cairo_ft_font_face_create_for_pattern(r.pattern);
  r.surface = cairo_pdf_surface_create_for_stream(Append, &out, request.widthPt, request.heightPt);
  r.cr = cairo_create(r.surface);
  if (cairo_font_face_status(r.face) != CAIRO_STATUS_SUCCESS ||
      cairo_status(r.cr) != CAIRO_STATUS_SUCCESS) {
    Say(why, whySize, "cairo kan het document niet beginnen");
    return false;
  }
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_TITLE, request.title);
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_SUBJECT, request.subject);
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATOR, "km3712");
  cairo_set_font_face(r.cr, r.face);

  // The font's own measures at 1 pt: a cell's width and a line's pitch.
  cairo_set_font_size(r.cr, 1.0);
  cairo_font_extents_t font;
  cairo_font_extents(r.cr, &font);
  cairo_text_extents_t cell;
  cairo_text_extents(r.cr, "0", &cell);
  if (cell.x_advance <= 0 || font.height <= 0) {
    Say(why, whySize, "het lettertype heeft geen maten");
    return false;
  }
  const double width = request.widthPt - 2 * request.marginPt;
  const double height = request.heightPt - 2 * request.marginPt;
  const double columns = std::max(request.columns, 1);
  const double rows = std::max(request.rows, 1);
  const double size = std::min(width / (columns * cell.x_advance), height / (rows * font.height));
  if (!(size > 0)) {
    Say(why, whySize, "het papier is te klein");
    return false;
  }
  cairo_set_font_size(r.cr, size);
  // The block of text centred across the sheet, from the top margin down.
  const double left = (request.widthPt - columns * cell.x_advance * size) / 2;
  const double pitch = font.height * size;

  for (int p = 0; p < request.pageCount; ++p) {
    const KmPdfPage& page = request.pages[p];
    cairo_set_source_rgb(r.cr, 0, 0, 0);
    for (int i = 0; i < page.lineCount; ++i) {
      cairo_move_to(r.cr, left, request.marginPt + i * pitch + font.ascent * size);
      cairo_show_text(r.cr, page.lines[i]);
    }
    cairo_show_page(r.cr);
  }
  cairo_destroy(std::exchange(r.cr, nullptr));
  cairo_surface_finish(r.surface);
  if (cairo_surface_status(r.surface) != CAIRO_STATUS_SUCCESS || out.failed) {
    Say(why, whySize, "cairo kan het document niet schrijven");
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int km_print_system_paper(char* name, size_t size,
                                                                 double* widthPt,
                                                                 double* heightPt) {
  if (size > 0) name[0] = '\0';
  if (paperinit() != 0) return 0;
  int known = 0;
  // None when neither PAPERSIZE nor the papersize file names one: the
  // caller's own default holds then, not the library's.
  if (char* paper = systempapername()) {
    if (const struct paper* info = paperinfo(paper)) {
      std::snprintf(name, size, "%s", papername(info));
      *widthPt = paperpswidth(info);
      *heightPt = paperpsheight(info);
      known = 1;
    }
    std::free(paper);
  }
  paperdone();
  return known;
}

__attribute__((visibility("default"))) int km_print_make_pdf(const KmPdfRequest* request,
                                                             unsigned char** pdf, size_t* size,
                                                             char* why, size_t whySize) {
  *pdf = nullptr;
  *size = 0;
  Buffer out;
  if (!Render(*request, out, why, whySize)) {
    std::free(out.data);
    return 0;
  }
  *pdf = out.data;
  *size = out.size;
  return 1;
}

__attribute__((visibility("default"))) void km_print_free(void* buffer) { std::free(buffer); }

}  // extern "C"
