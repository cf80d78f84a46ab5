// The front end's sizes and the kinds of tokens and statements, which every part shares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asmcore {

// Assemblers' own flag: the symbol was defined by a label.
constexpr uint8_t SYMF_LABEL = 0x40;

constexpr int LINE_MAX_CHARS = 118;    // characters kept of a source line
constexpr int LINE_BUFFER_SIZE = 120;  // + newline + terminating zero
// The line reader stores 16 bytes at a time, and the lexer reads names 8 bytes at a time: the
// line's storage reaches that far past its newline.
constexpr int LINE_STORAGE = LINE_BUFFER_SIZE + 16;
constexpr int NAME_MAX_CHARS = 63;  // characters kept of a name
// The lower-case name a machine's opcode look-up gets: zero-terminated, and never less than 8
// bytes of storage, so that short names can be read as one word.
constexpr int LOWER_NAME_SIZE = NAME_MAX_CHARS + 8;
constexpr int EXPR_POOL_SIZE = 50;     // nodes of one expression
constexpr int EXPR_BUFFER_SIZE = 128;  // bytes of one encoded expression
constexpr int PENDING_MAX = 16;        // absolute bytes gathered behind one item byte
constexpr int INSERT_DEPTH_MAX = 5;    // inserted files open at once
constexpr int INCLUDE_DIRS_MAX = 16;
constexpr int LISTED_BYTES_MAX = 128;    // more than any 118-character line can emit
constexpr size_t INSERT_PATH_MAX = 255;  // longest directory + '/' + name tried for instxt

// Tokens. Characters 0..127 stand for themselves (punctuation); a mnemonic is TOK_CLASS + class.
constexpr int TOK_NONE = -1;  // no pushed-back token
constexpr int TOK_EOL = 256;
constexpr int TOK_LABEL = 257;
constexpr int TOK_SYMBOL = 258;
constexpr int TOK_REGISTER = 259;
constexpr int TOK_NUMBER = 260;
constexpr int TOK_STRING = 261;
constexpr int TOK_ERROR = 262;
constexpr int TOK_CLASS = 512;

// Statement classes of the directives both assemblers share: numbers, since a machine's
// instruction classes continue them from CLASS_MACHINE on.
constexpr int CLASS_NONE = -1;  // a name that is no mnemonic
constexpr int CLASS_EQU = 1;
constexpr int CLASS_WEAK = 2;
constexpr int CLASS_CSEG = 3;
constexpr int CLASS_DSEG = 4;
constexpr int CLASS_BSS = 5;
constexpr int CLASS_GLOBAL = 6;
constexpr int CLASS_PUBLIC = 7;  // public, ext, func
constexpr int CLASS_FCB = 8;
constexpr int CLASS_FDB = 9;
constexpr int CLASS_FCC = 10;
constexpr int CLASS_RMB = 11;
constexpr int CLASS_ENTRY = 12;
constexpr int CLASS_INSTXT = 13;
constexpr int CLASS_END = 14;
// Recognised in the mnemonic position only, so that no older source changes meaning.
constexpr int CLASS_MACRO = 15;
constexpr int CLASS_ENDM = 16;
constexpr int CLASS_IF = 17;
constexpr int CLASS_ELSE = 18;
constexpr int CLASS_ENDIF = 19;
constexpr int CLASS_IFDEF = 20;
constexpr int CLASS_IFNDEF = 21;
constexpr int CLASS_INCBIN = 22;
constexpr int CLASS_MACROCALL = 23;  // a defined macro's name (no table row: the lexer finds it)
constexpr int CLASS_MACHINE = 32;

}  // namespace asmcore
