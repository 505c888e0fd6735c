/*
 * Holds the language's reserved words in fixed tables and tests words against them without regard
 * to case. The accessors hand out views of the tables, while isLanguageWord combines three of them
 * for the label check in the symbol parser.
 */
#include "marrow/core/language/words.hpp"

#include <array>

#include "marrow/core/language/source.hpp"

namespace marrow::core::language {
namespace {

// The size is written out, so it must change with the list. Too many words fail to compile; too
// few leave empty entries at the end, which an empty word would match.
constexpr std::array<std::string_view, 45> kKeywords{
    "AND",    "AS",   "ASM",  "CALL",    "CASE", "CONST",  "CONTINUE", "DATA",     "DIM",
    "DO",     "ELIF", "ELSE", "END",     "EXIT", "FALSE",  "FOR",      "FUNCTION", "GET",
    "GOSUB",  "GOTO", "IF",   "INCLUDE", "LET",  "LOOP",   "MOD",      "NEXT",     "NOT",
    "ON",     "OR",   "PROC", "READ",    "REM",  "REPEAT", "RESTORE",  "RETURN",   "RUN",
    "SELECT", "STEP", "SWAP", "THEN",    "TO",   "TRUE",   "UNTIL",    "WHILE",    "XOR"};

// Every word here is in kKeywords too, so isLanguageWord need not search this table.
constexpr std::array<std::string_view, 20> kControl{
    "CASE", "CONTINUE", "DO",     "ELIF",   "ELSE",   "EXIT", "FOR",  "GOSUB", "GOTO",  "IF",
    "LOOP", "NEXT",     "REPEAT", "RETURN", "SELECT", "STEP", "THEN", "TO",    "UNTIL", "WHILE"};

// END also appears in kKeywords; the joined forms appear only here.
constexpr std::array<std::string_view, 7> kEnd{"END",     "ENDASM",    "ENDFUNCTION", "ENDIF",
                                               "ENDPROC", "ENDSELECT", "ENDWHILE"};

constexpr std::array<std::string_view, 3> kOptions{"OUTPUT_TYPE", "SYSTEM", "TARGET"};

constexpr std::array<std::string_view, 62> kBuiltIns{
    "ADDR",    "ASC",   "ATN",  "BAND",   "BIN",       "BNOT",      "BOR",        "BXOR",
    "CHR",     "CLS",   "COS",  "DEC",    "DEG",       "DELAY",     "DIG",        "DPEEK",
    "DPOKE",   "ERR",   "HEX",  "INC",    "INKEY",     "INPUT",     "INSTR",      "INT",
    "LEFT",    "LEN",   "LOG",  "LOWER",  "LTRIM",     "MAX",       "MEMCOMPARE", "MEMFILL",
    "MEMMOVE", "MID",   "MIN",  "NIBBLE", "OCT",       "PEEK",      "POKE",       "POSITION",
    "POW",     "PRINT", "RAD",  "RAND",   "RAND_SEED", "REPLICATE", "RIGHT",      "RND",
    "RTRIM",   "BEEP",  "SGN",  "SHL",    "SHR",       "SIN",       "SOUND",      "SPACE",
    "SPRITE",  "STR",   "TILE", "TRIM",   "UPPER",     "VAL"};

constexpr std::array<std::string_view, 7> kDirectives{
    "@BANK", "@ENDBANK", "@INCLUDE", "@OPTION", "@REQUIRES", "@REWRITE", "@REWRITE_EXPR"};

// Searches from front to back, so the order of a table does not affect the answer.
template <std::size_t N>
bool inList(const std::array<std::string_view, N>& list, std::string_view word) {
  for (const std::string_view w : list) {
    if (equalsIgnoreCase(w, word)) return true;
  }
  return false;
}

}  // namespace

// The spans point at constants with static storage, so callers may keep them for the life of the
// program.
std::span<const std::string_view> keywords() { return kKeywords; }
std::span<const std::string_view> controlKeywords() { return kControl; }
std::span<const std::string_view> endKeywords() { return kEnd; }
std::span<const std::string_view> optionNames() { return kOptions; }
std::span<const std::string_view> builtIns() { return kBuiltIns; }
std::span<const std::string_view> directives() { return kDirectives; }

bool isLanguageWord(std::string_view word) {
  // Option names are left out and stay usable as labels. Directives need no check in the label
  // parser, since an identifier cannot begin with @.
  return inList(kKeywords, word) || inList(kEnd, word) || inList(kBuiltIns, word);
}

}  // namespace marrow::core::language
