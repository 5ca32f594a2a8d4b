/*
 * Ties the names of each load-file format to functions that open a file through the SRecord
 * library, and to a test of whether a text of that format is whole. A caller finds a row by name
 * or walks the table, then calls through the row's pointers; no file is opened before that. The
 * table is constant and shared by all callers. A row may hold null for its writer or its end rule,
 * so both have to be tested before a call.
 */
#include "core/dump/load_formats.h"

#include <srecord/input/file/aomf.h>
#include <srecord/input/file/ascii_hex.h>
#include <srecord/input/file/atmel_generic.h>
#include <srecord/input/file/brecord.h>
#include <srecord/input/file/cosmac.h>
#include <srecord/input/file/dec_binary.h>
#include <srecord/input/file/emon52.h>
#include <srecord/input/file/fairchild.h>
#include <srecord/input/file/fastload.h>
#include <srecord/input/file/formatted_binary.h>
#include <srecord/input/file/four_packed_code.h>
#include <srecord/input/file/intel.h>
#include <srecord/input/file/mif.h>
#include <srecord/input/file/mos_tech.h>
#include <srecord/input/file/msbin.h>
#include <srecord/input/file/needham.h>
#include <srecord/input/file/os65v.h>
#include <srecord/input/file/ppb.h>
#include <srecord/input/file/ppx.h>
#include <srecord/input/file/signetics.h>
#include <srecord/input/file/spasm.h>
#include <srecord/input/file/spectrum.h>
#include <srecord/input/file/stewie.h>
#include <srecord/input/file/tektronix.h>
#include <srecord/input/file/tektronix_extended.h>
#include <srecord/input/file/ti_tagged.h>
#include <srecord/input/file/ti_tagged_16.h>
#include <srecord/input/file/ti_txt.h>
#include <srecord/input/file/trs80.h>
#include <srecord/input/file/vmem.h>
#include <srecord/input/file/wilson.h>
#include <srecord/output/file/aomf.h>
#include <srecord/output/file/ascii_hex.h>
#include <srecord/output/file/atmel_generic.h>
#include <srecord/output/file/brecord.h>
#include <srecord/output/file/cosmac.h>
#include <srecord/output/file/dec_binary.h>
#include <srecord/output/file/emon52.h>
#include <srecord/output/file/fairchild.h>
#include <srecord/output/file/formatted_binary.h>
#include <srecord/output/file/four_packed_code.h>
#include <srecord/output/file/intel.h>
#include <srecord/output/file/mif.h>
#include <srecord/output/file/mos_tech.h>
#include <srecord/output/file/msbin.h>
#include <srecord/output/file/needham.h>
#include <srecord/output/file/os65v.h>
#include <srecord/output/file/ppb.h>
#include <srecord/output/file/ppx.h>
#include <srecord/output/file/signetics.h>
#include <srecord/output/file/spasm.h>
#include <srecord/output/file/spectrum.h>
#include <srecord/output/file/stewie.h>
#include <srecord/output/file/tektronix.h>
#include <srecord/output/file/tektronix_extended.h>
#include <srecord/output/file/ti_tagged.h>
#include <srecord/output/file/ti_tagged_16.h>
#include <srecord/output/file/ti_txt.h>
#include <srecord/output/file/trs80.h>
#include <srecord/output/file/vmem.h>
#include <srecord/output/file/wilson.h>

#include "core/text/ascii.h"

// Debian's package of the library holds the Motorola reader and writer but
// not their headers; these are the members of them that are called here.
namespace srecord {
// The linker finds create by its qualified name and parameter types, so these must stay exactly
// the library's. Nothing but the static call may go through this declaration: the class's own
// members and virtual functions are not declared, so an object made or measured here would have
// the wrong layout.
class input_file_motorola : public input_file {
 public:
  static pointer create(const std::string& file_name);
};
// The same holds as for the reader above. The pointer type comes from the base class, and since
// the linker does not compare the return types of ordinary functions, a wrong one would still
// link.
class output_file_motorola : public output_file {
 public:
  static pointer create(const std::string& file_name);
};
}  // namespace srecord

namespace {

// Wraps a class's static create in a function of the one type that the table's reader field takes,
// so that a row can name the class alone. It suits a class whose create can be called with just a
// file name; one that needs more gets a function of its own below.
template <class Reader>
srecord::input_file::pointer In(const std::string& name) {
  return Reader::create(name);
}
// The writer's counterpart of In. The result is converted to a pointer to the library's general
// output class, which is all that the table's writer field promises.
template <class Writer>
srecord::output::pointer Out(const std::string& name) {
  return Writer::create(name);
}

// Both take a byte order: the one the library's converter means by the
// name alone, little-endian for this format and big-endian for the other.
srecord::input_file::pointer ReadAtmelGeneric(const std::string& name) {
  return srecord::input_file_atmel_generic::create(name, srecord::endian_little);
}
// Has to name the same byte order as ReadAtmelGeneric: with the two different, the bytes of each
// word would come back swapped.
srecord::output::pointer WriteAtmelGeneric(const std::string& name) {
  return srecord::output_file_atmel_generic::create(name, srecord::endian_little);
}
// This reader has a separate factory for big-endian where its writer takes the order as an
// argument. The two must keep to the same order, so a change to one belongs in the other as well.
srecord::input_file::pointer ReadSpasm(const std::string& name) {
  return srecord::input_file_spasm::create_be(name);
}
srecord::output::pointer WriteSpasm(const std::string& name) {
  return srecord::output_file_spasm::create(name, srecord::endian_big);
}

// A record count (S5, S6) or a termination record (S7-S9).
bool MotorolaEnds(std::string_view last, std::string_view) {
  // The size test comes first, as an empty last line has no characters to index. Only the type is
  // judged: S9030000FC ends a file, while a last line that starts with S1 means that the file
  // stops among its data. A lower-case s passes too.
  return last.size() >= 2 && text::AsciiUpper(last[0]) == 'S' && last[1] >= '5' && last[1] <= '9';
}
// The termination record's count is 00.
bool TektronixEnds(std::string_view last, std::string_view) {
  // A slash and four address digits stand before the count, which puts it at positions 5 and 6. A
  // last line /00000000 passes; a data record with 20 in that place does not. The size test also
  // keeps substr within the line.
  return last.size() >= 7 && last[0] == '/' && last.substr(5, 2) == "00";
}
bool TektronixExtendedEnds(std::string_view last, std::string_view) {
  // After the percent sign come two length digits and then the type at position 3, where 8 is the
  // termination record and 6 is data. So %0781010 ends a file.
  return last.size() >= 4 && last[0] == '%' && last[3] == '8';
}
bool TiTxtEnds(std::string_view last, std::string_view) {
  // Data lines hold hex digits and address lines start with @, so neither can be mistaken for the
  // closing q, which is taken in either case.
  return text::StartsWithIgnoringCase(last, "Q");
}
// The two digits after the semicolon count the data bytes. A record with none closes the file,
// whatever address or record count follows, so the rest of the line is not looked at.
bool MosTechEnds(std::string_view last, std::string_view) { return last.starts_with(";00"); }
bool SigneticsEnds(std::string_view last, std::string_view) {
  // The address takes the four digits after the colon, so the data count is at positions 5 and 6,
  // and a count of 00 marks the last record.
  return last.size() >= 7 && last[0] == ':' && last.substr(5, 2) == "00";
}
// Lines of data start with a tag character, never with a colon, so the first character decides.
bool TiTaggedEnds(std::string_view last, std::string_view) { return last.starts_with(":"); }
bool MifEnds(std::string_view last, std::string_view) {
  // Matches the start only, so that END; passes with or without spaces before the semicolon. A
  // last line that still assigns data starts with its address and fails.
  return text::StartsWithIgnoringCase(last, "END");
}
bool FourPackedCodeEnds(std::string_view last, std::string_view) {
  // Five characters of this base-85 code stand for four bytes, with % as the digit zero. The test
  // is therefore for a group of zeros directly after the dollar sign, where a data record has its
  // checksum and length.
  return last.starts_with("$%%%%%");
}
// The end-of-text character (03h) closes the data.
bool EndOfTextEnds(std::string_view, std::string_view text) {
  // The one rule here that searches the whole text instead of the last line, because the character
  // may be followed by more, such as a checksum line. It tests that the character is there, not
  // where.
  return text.find('\x03') != std::string_view::npos;
}

// name, own name, title, reader, writer, end rule, end record only after a start address.
// Fastload is not written: its reader refuses what its writer makes of a
// run of zeros.
constexpr LoadFormat kFormats[] = {
    {"intel", "hex", "Intel HEX", In<srecord::input_file_intel>, Out<srecord::output_file_intel>,
     nullptr, false},
    {"motorola", "srec", "Motorola S-record", In<srecord::input_file_motorola>,
     Out<srecord::output_file_motorola>, MotorolaEnds, false},
    {"aomf", "", "", In<srecord::input_file_aomf>, Out<srecord::output_file_aomf>, nullptr, false},
    {"ascii-hex", "", "", In<srecord::input_file_ascii_hex>, Out<srecord::output_file_ascii_hex>,
     EndOfTextEnds, false},
    {"atmel-generic", "", "", ReadAtmelGeneric, WriteAtmelGeneric, nullptr, false},
    {"brecord", "", "", In<srecord::input_file_brecord>, Out<srecord::output_file_brecord>, nullptr,
     false},
    {"cosmac", "", "", In<srecord::input_file_cosmac>, Out<srecord::output_file_cosmac>, nullptr,
     false},
    {"dec-binary", "", "", In<srecord::input_file_dec_binary>, Out<srecord::output_file_dec_binary>,
     nullptr, false},
    {"emon52", "", "", In<srecord::input_file_emon52>, Out<srecord::output_file_emon52>, nullptr,
     false},
    {"fairchild", "", "", In<srecord::input_file_fairchild>, Out<srecord::output_file_fairchild>,
     nullptr, true},
    {"fastload", "", "", In<srecord::input_file_fastload>, nullptr, nullptr, false},
    {"formatted-binary", "", "", In<srecord::input_file_formatted_binary>,
     Out<srecord::output_file_formatted_binary>, nullptr, false},
    {"four-packed-code", "", "", In<srecord::input_file_four_packed_code>,
     Out<srecord::output_file_four_packed_code>, FourPackedCodeEnds, false},
    {"mif", "", "", In<srecord::input_file_mif>, Out<srecord::output_file_mif>, MifEnds, false},
    {"mos-tech", "", "", In<srecord::input_file_mos_tech>, Out<srecord::output_file_mos_tech>,
     MosTechEnds, false},
    {"msbin", "", "", In<srecord::input_file_msbin>, Out<srecord::output_file_msbin>, nullptr,
     true},
    {"needham", "", "", In<srecord::input_file_needham>, Out<srecord::output_file_needham>, nullptr,
     false},
    {"os65v", "", "", In<srecord::input_file_os65v>, Out<srecord::output_file_os65v>, nullptr,
     false},
    {"ppb", "", "", In<srecord::input_file_ppb>, Out<srecord::output_file_ppb>, nullptr, false},
    {"ppx", "", "", In<srecord::input_file_ppx>, Out<srecord::output_file_ppx>, nullptr, false},
    {"signetics", "", "", In<srecord::input_file_signetics>, Out<srecord::output_file_signetics>,
     SigneticsEnds, false},
    {"spasm", "", "", ReadSpasm, WriteSpasm, nullptr, false},
    {"spectrum", "", "", In<srecord::input_file_spectrum>, Out<srecord::output_file_spectrum>,
     EndOfTextEnds, false},
    {"stewie", "", "", In<srecord::input_file_stewie>, Out<srecord::output_file_stewie>, nullptr,
     false},
    {"tektronix", "", "", In<srecord::input_file_tektronix>, Out<srecord::output_file_tektronix>,
     TektronixEnds, true},
    {"tektronix-extended", "", "", In<srecord::input_file_tektronix_extended>,
     Out<srecord::output_file_tektronix_extended>, TektronixExtendedEnds, true},
    {"ti-tagged", "", "", In<srecord::input_file_ti_tagged>, Out<srecord::output_file_ti_tagged>,
     TiTaggedEnds, false},
    {"ti-tagged-16", "", "", In<srecord::input_file_ti_tagged_16>,
     Out<srecord::output_file_ti_tagged_16>, TiTaggedEnds, false},
    {"ti-txt", "", "", In<srecord::input_file_ti_txt>, Out<srecord::output_file_ti_txt>, TiTxtEnds,
     false},
    {"trs80", "", "", In<srecord::input_file_trs80>, Out<srecord::output_file_trs80>, nullptr,
     false},
    {"vmem", "", "", In<srecord::input_file_vmem>, Out<srecord::output_file_vmem>, nullptr, false},
    {"wilson", "", "", In<srecord::input_file_wilson>, Out<srecord::output_file_wilson>, nullptr,
     false},
};

}  // namespace

// The span refers to the static table, so it stays valid for as long as the program runs, as do
// the pointers from FindLoadFormat.
std::span<const LoadFormat> LoadFormats() { return kFormats; }

const LoadFormat* FindLoadFormat(std::string_view name) {
  // Names are compared exactly, case included: hex and intel both give the first row, HEX gives
  // null. Without the test for an empty ownName, an empty name would match the first row that has
  // no short name. The loop has to go by reference, since the address of the element is returned.
  for (const LoadFormat& f : kFormats)
    if (f.name == name || (!f.ownName.empty() && f.ownName == name)) return &f;
  return nullptr;
}
