// The compiled programs of the format engine: formats that fit are turned
// into steps once, when they are parsed, and calls with them run the steps
// straight from the argument list instead of binding each item.
//
// Formatting programs serve a text buffer head (FormatToString with the
// default or a plain "%s<" head); scanning programs serve a text line in
// memory (ScanFromString with the default or a "%s[...]>" head).  Both give
// the results, status, error index, byte count and bytes of the item-by-item
// run; the fuzz targets hold them to it.
//
// Contract
// - CompileProgram is called by the engine's pre-pass once per parsed
//   format; the program it makes is kept in the ParsedFormat (the engine's
//   cache owns it).  RunFormatProgram and RunScanProgram run it for a call
//   whose arguments fit (ArgumentsFit) and give the call's result;
//   RunFormatProgram gives NOT_DIRECT, having written nothing, when the head
//   has no room at all, and the engine then runs the items.
// - Called by the engine only (format_engine.cpp), never from the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmt/format_engine_internal.h"

namespace qmfmt {

// Result of a run that leaves the call to the item-by-item run.
inline constexpr int16_t NOT_DIRECT = INT16_MIN;

// Compiles the program of a parsed format (sets pf.direct when it has one).
void CompileProgram(ParsedFormat& pf);

// Whether the argument list fits the format's rules (count, kinds, element
// types, writable areas).  When it does not, the item-by-item argument check
// reports the error.  The tags of the last short list that fitted are kept
// with the format, so that the calls of one place in the program, which pass
// the same kinds every time, are checked with one comparison.
inline bool ArgumentsFit(const ParsedFormat& pf, const Arg* args, std::size_t count) {
  if (count != static_cast<std::size_t>(pf.args)) return false;
  // A short list whose tags are those of the last list that fitted fits.
  uint64_t tagsInOne = 0;
  if (count <= 8) {
    for (std::size_t k = 0; k < count; ++k) tagsInOne |= static_cast<uint64_t>(args[k].tag) << (8 * k);
    if (tagsInOne == pf.fittingTags) return true;
  }
  uint64_t fit = 1;
  unsigned tags = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned tag = args[k].tag;
    fit &= pf.rules[k].fits >> (tag & 63);
    tags |= tag;
  }
  const bool fits = (fit & 1) != 0 && (tags & 64) == 0;
  if (fits && count <= 8) pf.fittingTags = tagsInOne;
  return fits;
}

// Runs a formatting program into the text buffer of args[0]; NOT_DIRECT when
// the buffer leaves no room for the program (the caller runs the items).
int16_t RunFormatProgram(const ParsedFormat& pf, const Arg* args);

// Runs a scanning program over the text of args[0].
int16_t RunScanProgram(const ParsedFormat& pf, const Arg* args);

// The same for a program of characters only into areas of their own
// (pf.charsOnly), in a shorter way when they all fit.
int16_t RunCharsProgram(const ParsedFormat& pf, const Arg* args);

}  // namespace qmfmt
